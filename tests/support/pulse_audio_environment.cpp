/*
 * Runs the set-up script in bash and copies the resulting PULSE_SERVER into this process, since a
 * child's environment does not reach its parent.
 */
#include "support/pulse_audio_environment.h"

#include <QProcess>
#include <QStringList>

namespace quorvel::test {

void PulseAudioEnvironment::SetUp() {
    // Set by the test command; starting again would only find the same daemon.
    if (qEnvironmentVariableIsSet("PULSE_SERVER")) return;
    QProcess shell;
    // The script's own output goes to stderr, which leaves stdout for the address alone.
    shell.start(QStringLiteral("bash"),
                {QStringLiteral("-c"), QStringLiteral("source \"$1\" >&2 && printf %s \"${PULSE_SERVER:-}\""),
                 QStringLiteral("pulse-env"), QStringLiteral(QUORVEL_PULSE_ENV_SCRIPT)});
    ASSERT_TRUE(shell.waitForFinished(30'000)) << "the PulseAudio set-up did not finish";
    const QByteArray server = shell.readAllStandardOutput();
    // Also catches a script that failed, because && then skips the printf.
    ASSERT_FALSE(server.isEmpty()) << "no PulseAudio daemon: " << shell.readAllStandardError().toStdString();
    qputenv("PULSE_SERVER", server);
}

namespace {
[[maybe_unused]] ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new PulseAudioEnvironment);
}  // namespace

}  // namespace quorvel::test
