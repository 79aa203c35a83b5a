#pragma once
// Runs PulseAudio's pactl against the daemon PULSE_SERVER names, for tests
// that add, remove or look at devices.
#include <QString>
#include <QStringList>

namespace quorvel::test {

// Its standard output, trimmed; throws std::runtime_error when it fails.
QString RunPactl(const QStringList& arguments);

}  // namespace quorvel::test
