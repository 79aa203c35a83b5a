// Stands in for the application when a termination signal comes: the
// application's handlers and fallback, a fallback clean-up that deletes the
// file named first, and a main thread that runs its event loop or, given
// "stuck", never gets back to it.
#include "app/termination_fallback.h"
#include "app/termination_signals.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <cstring>

#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 3) return 2;
    const QString file = QString::fromLocal8Bit(argv[1]);
    quorvel::TerminationFallback fallback(std::chrono::milliseconds(300), [file] { QFile::remove(file); });
    const quorvel::TerminationSignals termination(fallback);
    std::puts("ready");
    std::fflush(stdout);
    if (std::strcmp(argv[2], "stuck") == 0)
        for (;;) ::pause();
    const int exitCode = QCoreApplication::exec();
    std::puts("normal end");
    std::fflush(stdout);
    return exitCode;
}
