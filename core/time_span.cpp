/*
 * Converts milliseconds, centiseconds and seconds to ticks and back, and does the arithmetic on
 * ticks. Results that do not fit are handled in two ways: the factories and operators throw, while
 * the saturating pair stops at the end of the range.
 */
#include "core/time_span.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <stdexcept>

namespace quorvel {

namespace {
using Limits = std::numeric_limits<std::int64_t>;

// The largest millisecond count that fits is 922337203685477; one more throws, naming the
// argument.
std::int64_t CheckedMultiply(std::int64_t value, std::int64_t factor, const char* argument) {
    std::int64_t result = 0;
    if (__builtin_mul_overflow(value, factor, &result))
        throw std::out_of_range(std::string(argument) + " is beyond the range of a time span");
    return result;
}
}  // namespace

TimeSpan TimeSpan::FromMilliseconds(std::int64_t milliseconds) {
    return TimeSpan(CheckedMultiply(milliseconds, TicksPerMillisecond, "milliseconds"));
}

TimeSpan TimeSpan::FromCentiseconds(std::int64_t centiseconds) {
    // One centisecond is 100000 ticks, so 150 becomes 15000000 ticks, or 1.5 seconds.
    return TimeSpan(CheckedMultiply(centiseconds, 10 * TicksPerMillisecond, "centiseconds"));
}

TimeSpan TimeSpan::FromSeconds(double seconds) {
    if (std::isnan(seconds)) throw std::invalid_argument("seconds is not a number");
    const double ticks = std::round(seconds * static_cast<double>(TicksPerSecond));
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double bound = 9223372036854775808.0;
    // The check comes before the cast, because casting a double outside the integer's range is
    // undefined. The lower bound is included, as -2^63 fits; infinities fail here too.
    if (!(ticks < bound && ticks >= -bound))
        throw std::out_of_range("seconds is beyond the range of a time span");
    return TimeSpan(static_cast<std::int64_t>(ticks));
}

double TimeSpan::TotalMilliseconds() const {
    return static_cast<double>(ticks_) / static_cast<double>(TicksPerMillisecond);
}

double TimeSpan::TotalSeconds() const {
    return static_cast<double>(ticks_) / static_cast<double>(TicksPerSecond);
}

TimeSpan TimeSpan::operator+(TimeSpan other) const {
    std::int64_t result = 0;
    if (__builtin_add_overflow(ticks_, other.ticks_, &result))
        throw std::overflow_error("time span sum overflows");
    return TimeSpan(result);
}

TimeSpan TimeSpan::operator-(TimeSpan other) const {
    std::int64_t result = 0;
    if (__builtin_sub_overflow(ticks_, other.ticks_, &result))
        throw std::overflow_error("time span difference overflows");
    return TimeSpan(result);
}

TimeSpan TimeSpan::SaturatingAdd(TimeSpan other) const {
    std::int64_t result = 0;
    if (!__builtin_add_overflow(ticks_, other.ticks_, &result)) return TimeSpan(result);
    // A sum overflows only when both operands have the same sign, so the sign of the other one
    // tells which end was passed.
    return TimeSpan(other.ticks_ > 0 ? Limits::max() : Limits::min());
}

TimeSpan TimeSpan::SaturatingSubtract(TimeSpan other) const {
    std::int64_t result = 0;
    if (!__builtin_sub_overflow(ticks_, other.ticks_, &result)) return TimeSpan(result);
    // The sign test is reversed here: subtracting a negative span moves upward. Zero minus the
    // most negative span gives the maximum.
    return TimeSpan(other.ticks_ < 0 ? Limits::max() : Limits::min());
}

QString TimeSpan::ToString() const {
    // Magnitude as unsigned so the most negative value prints too.
    const bool negative = ticks_ < 0;
    const auto magnitude = negative ? 0 - static_cast<std::uint64_t>(ticks_) : static_cast<std::uint64_t>(ticks_);
    const auto hours = magnitude / TicksPerHour;
    const auto minutes = magnitude / TicksPerMinute % 60;
    const auto seconds = magnitude / TicksPerSecond % 60;
    const auto fraction = magnitude % TicksPerSecond;
    // For example, -15000000 ticks prints as -00:00:01.5000000. Hours take more than two digits
    // when needed.
    return QStringLiteral("%1%2:%3:%4.%5")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(fraction, 7, 10, QLatin1Char('0'));
}

std::ostream& operator<<(std::ostream& out, TimeSpan value) {
    return out << value.ToString().toStdString();
}

}  // namespace quorvel
