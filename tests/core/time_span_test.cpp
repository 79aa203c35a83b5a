/*
 * Pins the arithmetic of TimeSpan, a signed 64-bit count of ticks of which 10'000 make a
 * millisecond. The tests go from building spans through splitting, adding and comparing them to
 * printing. Several press on the ends of the 64-bit range, where a result is either refused with
 * an exception or held at the limit, but does not wrap.
 */
#include "core/time_span.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace quorvel {
namespace {

using Limits = std::numeric_limits<std::int64_t>;

TEST(TimeSpanTest, ConstructorsKeepEveryTick) {
    EXPECT_EQ(TimeSpan::FromMilliseconds(1500).Ticks(), 15'000'000);
    EXPECT_EQ(TimeSpan::FromMilliseconds(-2).Ticks(), -20'000);
    EXPECT_EQ(TimeSpan::FromCentiseconds(123).Ticks(), 12'300'000);
    EXPECT_EQ(TimeSpan::FromSeconds(0.0000001).Ticks(), 1);
    EXPECT_EQ(TimeSpan::FromSeconds(3.9).Ticks(), 39'000'000);
    EXPECT_EQ(TimeSpan::FromSeconds(-0.25).Ticks(), -2'500'000);
    EXPECT_DOUBLE_EQ(TimeSpan(12'345).TotalMilliseconds(), 1.2345);
    EXPECT_DOUBLE_EQ(TimeSpan(-25'000'000).TotalSeconds(), -2.5);
}

TEST(TimeSpanTest, ConstructorsRefuseWhatDoesNotFit) {
    // A millisecond is 10'000 ticks, so this count would need about ten times the range; the check
    // has to come before a multiplication that could wrap.
    EXPECT_THROW(TimeSpan::FromMilliseconds(Limits::max() / 1000), std::out_of_range);
    EXPECT_THROW(TimeSpan::FromCentiseconds(Limits::min() / 10), std::out_of_range);
    EXPECT_THROW(TimeSpan::FromSeconds(1e300), std::out_of_range);
    EXPECT_THROW(TimeSpan::FromSeconds(-INFINITY), std::out_of_range);
    // NaN compares false with any bound, so a plain range comparison may not catch it; it also has
    // an error type of its own.
    EXPECT_THROW(TimeSpan::FromSeconds(NAN), std::invalid_argument);
}

TEST(TimeSpanTest, ComponentsTruncateAndHoursDoNotWrap) {
    struct Case {
        std::int64_t ticks;
        std::int64_t hours;
        int minutes, seconds, milliseconds;
    };
    // The 9'999 ticks added to the 25-hour case stop one short of the next millisecond, so the
    // milliseconds must stay 5.
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {9'999, 0, 0, 0, 0},  // below a millisecond
        {TimeSpan::FromMilliseconds(5'200).Ticks(), 0, 0, 5, 200},
        {TimeSpan::FromMilliseconds(((25LL * 60 + 3) * 60 + 4) * 1000 + 5).Ticks() + 9'999, 25, 3, 4, 5},
        {TimeSpan::FromMilliseconds(((100LL * 60 + 59) * 60 + 59) * 1000 + 999).Ticks(), 100, 59, 59, 999},
        {Limits::max(), 256'204'778, 48, 5, 477},
    };
    for (const auto& c : cases) {
        const TimeSpan span(c.ticks);
        EXPECT_EQ(span.Hours(), c.hours) << c.ticks;
        EXPECT_EQ(span.Minutes(), c.minutes) << c.ticks;
        EXPECT_EQ(span.Seconds(), c.seconds) << c.ticks;
        EXPECT_EQ(span.Milliseconds(), c.milliseconds) << c.ticks;
    }
}

TEST(TimeSpanTest, ArithmeticIsExactAndRefusesToWrap) {
    EXPECT_EQ(TimeSpan(1) + TimeSpan(2), TimeSpan(3));
    EXPECT_EQ(TimeSpan(1) - TimeSpan(3), TimeSpan(-2));
    EXPECT_LT(TimeSpan(-1), TimeSpan::Zero());
    EXPECT_THROW(TimeSpan(Limits::max()) + TimeSpan(1), std::overflow_error);
    EXPECT_THROW(TimeSpan(Limits::min()) - TimeSpan(1), std::overflow_error);
}

TEST(TimeSpanTest, SaturatingAddHoldsAtTheEnds) {
    EXPECT_EQ(TimeSpan(5).SaturatingAdd(TimeSpan(-7)), TimeSpan(-2));
    EXPECT_EQ(TimeSpan(Limits::max() - 1).SaturatingAdd(TimeSpan(10)), TimeSpan(Limits::max()));
    EXPECT_EQ(TimeSpan(Limits::min() + 1).SaturatingAdd(TimeSpan(-10)), TimeSpan(Limits::min()));
}

TEST(TimeSpanTest, PrintsSignedHoursToTheTick) {
    EXPECT_EQ(TimeSpan::FromMilliseconds(90'061'001).ToString(), "25:01:01.0010000");
    EXPECT_EQ(TimeSpan(-1).ToString(), "-00:00:00.0000001");
    // The smallest tick count has no positive counterpart in 64 bits, so printing cannot just
    // negate it and format the result.
    EXPECT_EQ(TimeSpan(Limits::min()).ToString(), "-256204778:48:05.4775808");
}

}  // namespace
}  // namespace quorvel
