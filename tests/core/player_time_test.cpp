/*
 * Checks the conversion between a player's seconds, held as a double, and time span ticks, ten
 * million to the second. Seconds are cut to whole ticks and throw when the count does not fit 64
 * bits; the way back is compared with the quotient.
 */
#include "core/player_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace quorvel {
namespace {

struct SecondsCase {
    double seconds;
    std::int64_t ticks;
};

class PlayerSecondsTest : public ::testing::TestWithParam<SecondsCase> {};

TEST_P(PlayerSecondsTest, TruncateTowardZeroToWholeTicks) {
    EXPECT_EQ(PlayerSecondsToTimeSpan(GetParam().seconds).Ticks(), GetParam().ticks);
}

// 1.23456789 s is 12,345,678.9 ticks: rounding would give ...679, and rounding down would spoil
// the negative twin. In the last case neighbouring doubles lie about 1,220 ticks apart, so the
// count ends 2,047 short of the 64-bit maximum.
INSTANTIATE_TEST_SUITE_P(Cases, PlayerSecondsTest,
                         ::testing::Values(SecondsCase{0.0, 0}, SecondsCase{-0.0, 0},
                                           SecondsCase{1.23456789, 12'345'678},
                                           SecondsCase{-1.23456789, -12'345'678},
                                           SecondsCase{0.00000009, 0},  // under one tick
                                           SecondsCase{-0.00000009, 0}, SecondsCase{2.0, 20'000'000},
                                           SecondsCase{3600.5, 36'005'000'000},
                                           // The largest seconds whose ticks fit.
                                           SecondsCase{922337203685.4774, 9'223'372'036'854'773'760}));

TEST(PlayerSeconds, ValuesBeyondTheTimeSpanRangeOverflow) {
    // The first value times ten million rounds to 2^63, one more than the largest tick count. NaN
    // compares false with both bounds, so it needs its own row.
    for (double seconds : {922337203685.4775, -922337203685.478, 1e300, std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_THROW(PlayerSecondsToTimeSpan(seconds), std::overflow_error) << seconds;
    // -2^63 ticks is itself a time span.
    EXPECT_EQ(PlayerSecondsToTimeSpan(-922337203685.4775).Ticks(), std::numeric_limits<std::int64_t>::min());
}

TEST(PlayerSeconds, TicksBecomeSecondsByDivision) {
    EXPECT_DOUBLE_EQ(TimeSpanToPlayerSeconds(TimeSpan(12'345'678)), 1.2345678);
    EXPECT_DOUBLE_EQ(TimeSpanToPlayerSeconds(TimeSpan(-5)), -0.0000005);
    EXPECT_EQ(TimeSpanToPlayerSeconds(TimeSpan::Zero()), 0.0);
}

}  // namespace
}  // namespace quorvel
