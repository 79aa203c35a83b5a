/*
 * Turns a processed and a total time into a whole percentage, which the text form, and through it
 * the stream output, shows beside both times.
 */
#include "core/transcription_progress.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>
#include <ostream>

namespace quorvel {

namespace {
// Nearest whole number, a value exactly halfway going to the even neighbour;
// independent of the floating-point rounding mode.
double RoundHalfToEven(double value) {
    const double floor = std::floor(value);
    const double fraction = value - floor;
    if (fraction < 0.5) return floor;
    if (fraction > 0.5) return floor + 1.0;
    // The remainder by 2 is 0 for an even floor: 2.5 gives 2, 3.5 gives 4.
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}
}  // namespace

int TranscriptionProgress::Percent() const {
    // Also keeps a zero divisor out of the division below.
    if (total_.Ticks() <= 0) return 0;
    const double share = processed_.TotalMilliseconds() / total_.TotalMilliseconds() * 100.0;
    // Clamped before the cast, as converting a double beyond int's range is undefined; 150 ms of
    // 100 ms gives 100.
    return static_cast<int>(std::clamp(RoundHalfToEven(share), 0.0, 100.0));
}

QString TranscriptionProgress::ToString() const {
    return QStringLiteral("TranscriptionProgress { Processed = %1, Total = %2, Percent = %3 }")
        .arg(processed_.ToString(), total_.ToString())
        .arg(Percent());
}

std::ostream& operator<<(std::ostream& out, const TranscriptionProgress& progress) {
    return out << progress.ToString().toStdString();
}

}  // namespace quorvel

std::size_t std::hash<quorvel::TranscriptionProgress>::operator()(
    const quorvel::TranscriptionProgress& progress) const noexcept {
    // Hashes both fields that equality compares, so equal values hash alike.
    return qHashMulti(0, progress.Processed().Ticks(), progress.Total().Ticks());
}
