// Import of a 1 GiB file (the largest the workspace accepts) by the
// workspace's import copier (ImportCopier, as the page runs it) in the real
// web view (offscreen): picked through the file input's dialog, so that its
// native path is known, and copied once through that native path and once
// through the bridge's read stream (the same file with its path hidden, as
// when the path is not known), against `cp` of the same file on the same
// disk. The native path and cp run in turn, alternating which goes first;
// prints MB/s of each and the native path's share of cp, pair by pair. The
// bridge, a minute or more per copy, runs once after them.
//
//   quorvel_import_bench [--runs N]     N pairs (default 5)
#include "app/components/import_copier.h"
#include "bench/support/child_process.h"
#include "bench/support/paired_runs.h"
#include "bench/support/web_view_main.h"
#include "platform/ui/component.h"
#include "platform/ui/host_page.h"
#include "platform/ui/html_builder.h"
#include "platform/ui/web_view_host.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>


#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

namespace quorvel {
namespace {

using components::pages::ImportCopier;
using platform::IBrowserFile;

constexpr qint64 FileBytes = ImportCopier::MaxBytes;

QString MakeSourceFile(const QTemporaryDir& dir) {
    QFile source(dir.filePath("source.bin"));
    if (!source.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot create the source file");
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 + i / 4096);
    for (qint64 written = 0; written < FileBytes; written += block.size())
        if (source.write(block) != block.size()) throw std::runtime_error("cannot write the source file");
    return source.fileName();
}

// The picked file with its native path hidden: the copier then reads it
// through the bridge, as it does when the path is not known.
class StreamOnlyFile : public IBrowserFile {
public:
    explicit StreamOnlyFile(std::shared_ptr<IBrowserFile> file) : file_(std::move(file)) {}
    QString Name() const override { return file_->Name(); }
    qint64 Size() const override { return file_->Size(); }
    QString ContentType() const override { return file_->ContentType(); }
    std::optional<QString> NativePath() const override { return std::nullopt; }
    std::unique_ptr<platform::FileReadStream> OpenReadStream(qint64 maxAllowedSize) const override {
        return file_->OpenReadStream(maxAllowedSize);
    }

private:
    std::shared_ptr<IBrowserFile> file_;
};

// A file input that hands over what the user picked.
class PickPage : public platform::Component {
public:
    std::function<void(std::shared_ptr<IBrowserFile>)> onPicked;

    void Render(platform::HtmlBuilder& html) override {
        // Over the whole view, so that any click opens the dialog.
        html.Open("input").Attr("type", "file").Attr("style", "position:fixed;inset:0;width:100%;height:100%").OnChange([this](const platform::UiEvent& e) {
            onPicked(e.File());
        });
        html.Close();
    }
};

// Runs the event loop until the task ends; its error is rethrown.
qint64 Await(QCoro::Task<qint64> task) {
    std::optional<qint64> result;
    std::exception_ptr error;
    QEventLoop loop;
    auto ended = task.then([&](qint64 value) { result = value; loop.quit(); },
                           [&](const std::exception&) { error = std::current_exception(); loop.quit(); });
    if (!result && !error) loop.exec();
    if (error) std::rethrow_exception(error);
    return *result;
}

double MegabytesPerSecond(std::chrono::steady_clock::duration elapsed) {
    return static_cast<double>(FileBytes) / 1e6 / std::chrono::duration<double>(elapsed).count();
}

bench::Figures Copy(std::shared_ptr<const IBrowserFile> file, const QString& destination) {
    const auto start = std::chrono::steady_clock::now();
    const qint64 copied = Await(ImportCopier::CopyAsync(std::move(file), destination, [](int) {}));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    QFile::remove(destination);
    if (copied != FileBytes) throw std::runtime_error("the copy is incomplete");
    return {MegabytesPerSecond(elapsed)};
}

bench::Figures CopyWithCp(const QString& source, const QString& destination) {
    const auto run = bench::RunProcess({"cp", source.toStdString(), destination.toStdString()});
    QFile::remove(destination);
    return {static_cast<double>(FileBytes) / 1e6 / run.seconds};
}

// A real click on the file input, so that the page opens its file dialog.
void ClickFileInput(platform::WebViewHost& view) {
    auto* target = view.focusProxy() ? view.focusProxy() : static_cast<QWidget*>(&view);
    const QPointF at(100, 100);
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, at, target->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &click);
    }
}

int Compare(int runs) {
    QTemporaryDir dir(QDir::current().filePath(QStringLiteral("import-bench-XXXXXX")));
    if (!dir.isValid()) throw std::runtime_error("cannot create a temporary folder");
    const auto source = MakeSourceFile(dir);
    const auto destination = dir.filePath("copy.bin");

    platform::WebViewHost view;
    view.Page().SetFileChooser([source](auto, auto, auto) { return QStringList{source}; });
    auto page = std::make_shared<PickPage>();
    std::shared_ptr<IBrowserFile> picked;
    QEventLoop picking;
    page->onPicked = [&](std::shared_ptr<IBrowserFile> file) {
        picked = std::move(file);
        picking.quit();
    };
    // Clicks until the page has drawn its input and the dialog answered.
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, &view, [&] { ClickFileInput(view); });
    clicker.start(200);
    view.Start(page);
    view.resize(400, 200);
    view.show();
    picking.exec();
    clicker.stop();
    if (!picked || !picked->NativePath()) throw std::runtime_error("the picked file has no native path");
    const auto bridged = std::make_shared<StreamOnlyFile>(picked);

    std::printf("a 1 GiB file (%lld bytes) on the working folder's disk, %d pairs, alternating which side runs "
                "first; MB/s, median (min-max)\n", static_cast<long long>(FileBytes), runs);
    std::fflush(stdout);
    const auto result = bench::RunPaired(
        runs, [&] { return Copy(picked, destination); }, [&] { return CopyWithCp(source, destination); });
    const auto share = result.Ratio(0);
    std::printf("cp                %s\n", result.Theirs(0).Text(0).c_str());
    std::printf("native path       %s\n", result.Ours(0).Text(0).c_str());
    std::printf("native path / cp  %s\n", share.Labelled(2).c_str());
    std::fflush(stdout);
    std::printf("bridge stream     %.1f\n", Copy(bridged, destination)[0]);
    std::printf("goal: native path >= 0.50 of cp\n");
    return 0;
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
    return quorvel::bench::RunWebViewBenchmark(argc, argv, 5, quorvel::Compare);
}
