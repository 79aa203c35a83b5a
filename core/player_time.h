#pragma once
// The player counts time in seconds as a double; the playback interface in
// 100 ns ticks. These are the two conversions between them.
#include "core/time_span.h"

namespace quorvel {

// ticks = seconds × 10,000,000, truncated toward zero. Throws
// std::overflow_error for NaN or a value beyond the time span's range.
TimeSpan PlayerSecondsToTimeSpan(double seconds);

// ticks ÷ 10,000,000.
double TimeSpanToPlayerSeconds(TimeSpan span);

}  // namespace quorvel
