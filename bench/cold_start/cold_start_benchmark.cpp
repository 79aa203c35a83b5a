// Cold start of the application to its first rendered page: starts the
// first-page build of the application several times (offscreen unless
// QT_QPA_PLATFORM says otherwise, fresh HOME each time) and prints each time
// and the median.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Runs = 7;

// Milliseconds from process start until it reports its first page; -1 on failure.
double TimeToFirstPage() {
    QTemporaryDir home;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    for (const auto* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        environment.insert(name, home.filePath(QString::fromLatin1(name)));
    // Offscreen unless the caller names a platform (xcb, to measure with a
    // screen reader's AT-SPI bus listening).
    if (!environment.contains("QT_QPA_PLATFORM")) environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");

    QProcess app;
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    app.start(QStringLiteral(QUORVEL_FIRST_PAGE_APP), {});
    while (app.waitForReadyRead(30000)) {
        if (app.readAllStandardOutput().contains("first-page")) {
            const double elapsed = clock.nsecsElapsed() / 1e6;
            app.waitForFinished(10000);
            return elapsed;
        }
    }
    app.kill();
    app.waitForFinished();
    std::fprintf(stderr, "the application did not show its first page:\n%s\n",
                 app.readAllStandardError().constData());
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    TimeToFirstPage();  // warms the file cache: "cold" is a new process, not a cold disk
    std::vector<double> times;
    for (int i = 0; i < Runs; ++i) {
        const double ms = TimeToFirstPage();
        if (ms < 0) return 1;
        std::printf("run %d: %.1f ms\n", i + 1, ms);
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    std::printf("cold start to first page: median %.1f ms, min %.1f ms, max %.1f ms (%d runs)\n",
                times[times.size() / 2], times.front(), times.back(), Runs);
    return 0;
}
