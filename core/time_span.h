#pragma once
// A signed span of time in 100 ns ticks, measured from the start of the audio.
// Arithmetic is exact on the ticks; an operation whose result would not fit in
// 64 bits throws std::overflow_error instead of wrapping.
#include <QString>

#include <compare>
#include <cstdint>
#include <functional>
#include <iosfwd>

namespace quorvel {

class TimeSpan {
public:
    static constexpr std::int64_t TicksPerMillisecond = 10'000;
    static constexpr std::int64_t TicksPerSecond = 1'000 * TicksPerMillisecond;
    static constexpr std::int64_t TicksPerMinute = 60 * TicksPerSecond;
    static constexpr std::int64_t TicksPerHour = 60 * TicksPerMinute;

    constexpr TimeSpan() = default;
    constexpr explicit TimeSpan(std::int64_t ticks) : ticks_(ticks) {}

    static constexpr TimeSpan Zero() { return TimeSpan(); }
    static TimeSpan FromMilliseconds(std::int64_t milliseconds);
    // whisper.cpp reports segment times in units of 10 ms.
    static TimeSpan FromCentiseconds(std::int64_t centiseconds);
    // Rounds to the nearest tick; NaN and values beyond the range throw.
    static TimeSpan FromSeconds(double seconds);

    constexpr std::int64_t Ticks() const { return ticks_; }
    double TotalMilliseconds() const;
    double TotalSeconds() const;

    // Components, each truncated toward zero; Hours is the whole total, not
    // wrapped at a day.
    constexpr std::int64_t Hours() const { return ticks_ / TicksPerHour; }
    constexpr int Minutes() const { return static_cast<int>(ticks_ / TicksPerMinute % 60); }
    constexpr int Seconds() const { return static_cast<int>(ticks_ / TicksPerSecond % 60); }
    constexpr int Milliseconds() const { return static_cast<int>(ticks_ / TicksPerMillisecond % 1000); }

    TimeSpan operator+(TimeSpan other) const;
    TimeSpan operator-(TimeSpan other) const;
    // The sum and difference, held at the nearest end of the range instead of
    // overflowing.
    TimeSpan SaturatingAdd(TimeSpan other) const;
    TimeSpan SaturatingSubtract(TimeSpan other) const;

    constexpr auto operator<=>(const TimeSpan&) const = default;

    // [-]hh:mm:ss.fffffff, for diagnostics.
    QString ToString() const;

private:
    std::int64_t ticks_ = 0;
};

std::ostream& operator<<(std::ostream& out, TimeSpan value);

}  // namespace quorvel

template <>
struct std::hash<quorvel::TimeSpan> {
    std::size_t operator()(quorvel::TimeSpan value) const noexcept {
        return std::hash<std::int64_t>()(value.Ticks());
    }
};
