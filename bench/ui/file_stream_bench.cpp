// File input streaming through the bridge for a 100 MB file, in the real web
// view (offscreen), against a direct copy of the same file from its native
// path: prints MB/s of each. The file is picked as a user would: a mouse
// click on the file input opens the (replaced) file dialog.
#include "platform/ui/browser_file.h"
#include "platform/ui/component.h"
#include "platform/ui/host_page.h"
#include "platform/ui/html_builder.h"
#include "platform/ui/web_view_host.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTextStream>

#include <unistd.h>

namespace {

using namespace quorvel::platform;

// Size of the source file, the argument to OpenReadStream and the count the exit code checks, so
// changing it here keeps the three in step.
constexpr qint64 FileBytes = 100 * 1000 * 1000;
constexpr qint64 BufferBytes = 81920;

// MB means 10^6 bytes here: 100,000,000 bytes in 0.5 s print as 200.0 MB/s.
void Report(const char* what, qint64 bytes, qint64 nanoseconds) {
    const double seconds = static_cast<double>(nanoseconds) / 1e9;
    QTextStream(stdout) << what << ": " << bytes << " bytes in " << QString::number(seconds, 'f', 3) << " s = "
                        << QString::number(static_cast<double>(bytes) / 1e6 / seconds, 'f', 1) << " MB/s" << Qt::endl;
}

QString MakeSourceFile(const QTemporaryDir& dir) {
    QFile source(dir.filePath("source.bin"));
    source.open(QIODevice::WriteOnly);
    QByteArray block(1 << 20, '\0');
    for (int i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31);
    // Ninety-five full blocks of 1,048,576 bytes make 99,614,720; the min cuts the 96th to the
    // remaining 385,280, so the file ends at FileBytes exactly.
    for (qint64 written = 0; written < FileBytes; written += block.size())
        source.write(block.constData(), std::min<qint64>(block.size(), FileBytes - written));
    return source.fileName();
}

// The direct path: copy the native file in the page's buffer size.
void CopyNative(const QString& path) {
    QElapsedTimer clock;
    clock.start();
    QFile in(path), out(path + ".copy");
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::WriteOnly);
    QByteArray buffer(BufferBytes, '\0');
    qint64 copied = 0;
    // Both 0 at the end and -1 on a read error stop the loop, and the last write is n bytes long,
    // not a full buffer.
    for (qint64 n; (n = in.read(buffer.data(), buffer.size())) > 0; copied += n) out.write(buffer.constData(), n);
    // Closing flushes QFile's own buffer, so those writes count in the measured time; removing the
    // copy does not.
    out.close();
    Report("native path copy", copied, clock.nsecsElapsed());
    out.remove();
}

// Renders one file input, clicks it after the first render and, from the input's change handler,
// times both copies and ends the application.
class StreamPage : public Component {
public:
    StreamPage(IJSRuntime& js, QWidget& view) : js_(js), view_(view) {}

    void Render(HtmlBuilder& html) override {
        html.Open("input").Attr("id", "file").Attr("type", "file").OnChange([this](const UiEvent& e) {
            return ReadAllAsync(e.File());
        });
        html.Close();
    }

    QCoro::Task<> OnAfterRenderAsync(bool firstRender) override {
        // Without this, another render would click the input again.
        if (!firstRender) co_return;
        QJsonArray args;
        args.append("#file");
        const auto centre = (co_await js_.InvokeAsync("uibench.centreOf", args)).toArray();
        const QPointF at(centre[0].toDouble(), centre[1].toDouble());
        // A real click, so the page may open its file dialog.
        auto* target = view_.focusProxy() ? view_.focusProxy() : &view_;
        for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // The buttons argument is the state after the event: left is held after the press, and
            // nothing is held after the release.
            QMouseEvent click(type, at, target->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            // sendEvent delivers before it returns, so the event can live on the stack; postEvent
            // would need one on the heap.
            QCoreApplication::sendEvent(target, &click);
        }
    }

private:
    QCoro::Task<> ReadAllAsync(std::shared_ptr<IBrowserFile> file) {
        // Started before the stream is opened, as CopyNative's clock is before its files are, so
        // both rates include the opening.
        QElapsedTimer clock;
        clock.start();
        auto stream = file->OpenReadStream(FileBytes);
        qint64 read = 0;
        for (;;) {
            const auto chunk = co_await stream->ReadAsync(BufferBytes);
            if (chunk.isEmpty()) break;
            read += chunk.size();
        }
        Report("bridge stream", read, clock.nsecsElapsed());
        // Runs only once the stream has been read and reported, so the two copies do not compete
        // for the disk.
        CopyNative(*file->NativePath());
        // Ends app.exec() in main; a stream that delivered fewer or more bytes than FileBytes
        // makes the process return 1.
        QCoreApplication::exit(read == FileBytes ? 0 : 1);
    }

    IJSRuntime& js_;
    QWidget& view_;
};

}  // namespace

int main(int argc, char** argv) {
    // QApplication reads this when it is constructed, so it is set first. A value already in the
    // environment wins, which lets the bench run in a visible window.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Chromium refuses to start as root with its sandbox on.
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Qt WebEngine wants custom URL schemes registered before the application object exists.
    WebViewHost::RegisterScheme();
    QApplication app(argc, argv);
    // Declared before the view, so it is destroyed after it and the source file stays on disk as
    // long as the view lives.
    QTemporaryDir dir;
    const auto path = MakeSourceFile(dir);
    WebViewHost view({.AssetRoots = {QStringLiteral(":/uibench"), QStringLiteral(":/web")}});
    // Answers the dialog that the page's click opens with the source file, so nobody has to choose
    // one.
    view.Page().SetFileChooser([path](auto, auto, auto) { return QStringList{path}; });
    view.Start(std::make_shared<StreamPage>(view.Js(), view));
    view.resize(800, 600);
    view.show();
    return app.exec();
}
