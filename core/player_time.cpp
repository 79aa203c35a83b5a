/*
 * Converts between seconds and ticks, checking the range before the cast, which C++ leaves
 * undefined for values that do not fit.
 */
#include "core/player_time.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace quorvel {
namespace {

// 2^63, exactly representable: the ticks must lie in [-2^63, 2^63).
constexpr double TickRangeEnd = 9223372036854775808.0;

}  // namespace

TimeSpan PlayerSecondsToTimeSpan(double seconds) {
    const double ticks = seconds * static_cast<double>(TimeSpan::TicksPerSecond);
    // Negated as a whole so that NaN, which fails both comparisons, throws too. 1.5 seconds gives
    // 15,000,000 ticks.
    if (!(ticks >= -TickRangeEnd && ticks < TickRangeEnd))
        throw std::overflow_error("A player time of " + std::to_string(seconds) +
                                  " seconds does not fit in a time span.");
    return TimeSpan(static_cast<std::int64_t>(ticks));
}

double TimeSpanToPlayerSeconds(TimeSpan span) {
    return static_cast<double>(span.Ticks()) / static_cast<double>(TimeSpan::TicksPerSecond);
}

}  // namespace quorvel
