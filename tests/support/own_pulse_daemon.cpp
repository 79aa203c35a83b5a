/*
 * Runs a private pulseaudio process for the whole test program. A global GoogleTest environment
 * builds the object before the first test and destroys it after the last. The constructor writes a
 * start script into a temporary folder, points PULSE_SERVER at a socket there and calls Start,
 * which polls through RunPactl until the daemon answers. Kill followed by Start gives a fresh
 * daemon on the same socket, because the folder and script stay.
 */
#include "support/own_pulse_daemon.h"

#include "support/pactl.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <stdexcept>

#include <signal.h>

namespace quorvel::test {
namespace {

// Set as the last step of the constructor and cleared first in the destructor, so Instance cannot
// hand out a half-built daemon. It does not own the object.
OwnPulseDaemon* instance = nullptr;

class OwnPulseDaemonEnvironment : public ::testing::Environment {
public:
    void SetUp() override { daemon_ = std::make_unique<OwnPulseDaemon>(); }
    // The test program may end through quick_exit, which runs no static destructors, so the daemon
    // has to end here.
    void TearDown() override { daemon_.reset(); }

private:
    std::unique_ptr<OwnPulseDaemon> daemon_;
};

// Runs during static initialisation, before main starts the tests. GoogleTest takes ownership of
// the environment.
[[maybe_unused]] ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new OwnPulseDaemonEnvironment);

}  // namespace

OwnPulseDaemon& OwnPulseDaemon::Instance() {
    if (!instance) throw std::logic_error("no daemon of the test's own runs");
    return *instance;
}

OwnPulseDaemon::OwnPulseDaemon() {
    if (!folder_.isValid()) throw std::runtime_error("no folder for the PulseAudio daemon");
    QFile script(folder_.filePath(QStringLiteral("daemon.pa")));
    if (!script.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the daemon's script");
    // Both uses of %2 take the same name, so the source that is loaded is also the one made
    // default.
    script.write(QStringLiteral("load-module module-native-protocol-unix socket=%1\n"
                                "load-module module-null-source source_name=%2 description=Microphone\n"
                                "set-default-source %2\n")
                     .arg(folder_.filePath(QStringLiteral("native")), QString::fromUtf8(MicrophoneName))
                     .toUtf8());
    script.close();
    // Everything that asks for a sound server from here on, Qt Multimedia
    // and the pactl and parec of the tests, finds this one.
    qputenv("PULSE_SERVER", "unix:" + folder_.filePath(QStringLiteral("native")).toUtf8());
    auto environment = QProcessEnvironment::systemEnvironment();
    // These three keep the daemon's runtime and configuration files in the temporary folder, away
    // from the user's own sound set-up.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_.path());
    environment.insert(QStringLiteral("HOME"), folder_.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_.path());
    daemon_.setProcessEnvironment(environment);
    daemon_.setStandardOutputFile(QProcess::nullDevice());
    daemon_.setStandardErrorFile(QProcess::nullDevice());
    Start();
    instance = this;
}

OwnPulseDaemon::~OwnPulseDaemon() {
    instance = nullptr;
    Kill();
}

void OwnPulseDaemon::Kill() {
    // Lets the destructor run after a test has already killed the daemon.
    if (daemon_.state() == QProcess::NotRunning) return;
    daemon_.kill();
    // QProcess refuses to start while its old process still counts as running, so a later Start
    // depends on this wait.
    daemon_.waitForFinished(10'000);
}

void OwnPulseDaemon::Stall() {
    ::kill(static_cast<pid_t>(daemon_.processId()), SIGSTOP);
}

void OwnPulseDaemon::Resume() {
    ::kill(static_cast<pid_t>(daemon_.processId()), SIGCONT);
}

void OwnPulseDaemon::Start() {
    // Staying in the foreground makes the daemon itself the child process, so the signals of Kill,
    // Stall and Resume reach it. The idle time of -1 keeps it alive without clients.
    daemon_.start(QStringLiteral("pulseaudio"),
                  {QStringLiteral("-n"), QStringLiteral("-F"), folder_.filePath(QStringLiteral("daemon.pa")),
                   QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                   QStringLiteral("--use-pid-file=no")});
    if (!daemon_.waitForStarted(10'000)) throw std::runtime_error("pulseaudio did not start");
    // A started process may not have opened its socket yet, so pactl asks until it gets an answer.
    // The deadline is checked between attempts only: one begun at 9.9 seconds may still take its
    // own ten.
    const QDeadlineTimer deadline(10'000);
    while (!deadline.hasExpired()) {
        try {
            RunPactl({QStringLiteral("info")});
            return;
        } catch (const std::runtime_error&) {
            QThread::msleep(20);
        }
    }
    throw std::runtime_error("pulseaudio does not answer");
}

void OwnPulseDaemon::PlugMicrophone() {
    RunPactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
              QStringLiteral("source_name=") + QString::fromUtf8(MicrophoneName),
              QStringLiteral("description=Microphone")});
    // Loading a source does not by itself make it the default, so this repeats the last step of
    // the start script.
    RunPactl({QStringLiteral("set-default-source"), QString::fromUtf8(MicrophoneName)});
}

QString OwnPulseDaemon::MicrophoneModule() const {
    const QString modules = RunPactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")});
    const QString argument = QStringLiteral("source_name=") + QString::fromUtf8(MicrophoneName);
    // The short list has one module per line with tabs between index, name and arguments: a line
    // starting with 23, a tab and module-null-source gives "23".
    for (const QString& line : modules.split(QLatin1Char('\n')))
        if (line.contains(QStringLiteral("module-null-source")) && line.contains(argument))
            return line.section(QLatin1Char('\t'), 0, 0);
    throw std::runtime_error("the microphone is not loaded");
}

}  // namespace quorvel::test
