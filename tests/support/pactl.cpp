/*
 * Runs one pactl command to its end and turns every failure into an exception that carries the
 * arguments and pactl's error output.
 */
#include "support/pactl.h"

#include <QProcess>

#include <stdexcept>

namespace quorvel::test {

QString RunPactl(const QStringList& arguments) {
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), arguments);
    // A pactl that could not be started fails the wait too.
    if (!pactl.waitForFinished(10'000) || pactl.exitStatus() != QProcess::NormalExit || pactl.exitCode() != 0)
        throw std::runtime_error("pactl " + arguments.join(' ').toStdString() +
                                 " failed: " + pactl.readAllStandardError().trimmed().toStdString());
    return QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
}

}  // namespace quorvel::test
