// Cold start of the UI test host to its first rendered page: launches it a
// few times offscreen and prints the wall time until the page reported its
// first render.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    constexpr int Runs = 5;
    std::vector<double> times;
    QTextStream out(stdout);
    for (int run = 0; run < Runs; ++run) {
        QTemporaryDir home;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CACHE_HOME", home.filePath("cache"));
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QUORVEL_TESTHOST_EXIT_AFTER_FIRST_RENDER", "1");
        if (geteuid() == 0) env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        QProcess host;
        host.setProcessEnvironment(env);
        host.setProcessChannelMode(QProcess::SeparateChannels);
        QElapsedTimer clock;
        clock.start();
        host.start(QStringLiteral(QUORVEL_UI_TESTHOST));
        bool rendered = false;
        while (!rendered && host.waitForReadyRead(30000))
            rendered = host.readAllStandardOutput().contains("first-render");
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        host.waitForFinished(10000);
        if (!rendered) {
            out << "run " << run + 1 << ": the host did not report a first render" << Qt::endl;
            return 1;
        }
        times.push_back(ms);
        out << "run " << run + 1 << ": " << QString::number(ms, 'f', 0) << " ms to first rendered page" << Qt::endl;
    }
    std::sort(times.begin(), times.end());
    out << "cold start to first rendered page: median " << QString::number(times[Runs / 2], 'f', 0) << " ms, best "
        << QString::number(times.front(), 'f', 0) << " ms" << Qt::endl;
    return 0;
}
