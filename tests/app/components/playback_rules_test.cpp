/*
 * Checks the playback helpers against tables of inputs and expected results, then drives the
 * position loop with a scripted player. The number tests run under a German default locale, where
 * a locale-bound formatter or parser would betray itself by its decimal comma. The loop tests
 * share one arrangement: a stop source gives the token, a reader supplies samples, and an applier
 * records them. The recorded samples and the read count then show when the loop ended and whether
 * it did one step too many.
 */
#include "app/components/playback_position_loop.h"
#include "app/components/playback_rules.h"
#include "app/components/playback_time.h"

#include "support/event_loop.h"
#include "support/qt_printers.h"

#include <QElapsedTimer>
#include <QLocale>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace quorvel::components::pages {
namespace {

TimeSpan Ms(std::int64_t milliseconds) {
    return TimeSpan::FromMilliseconds(milliseconds);
}

// The parts are folded into one millisecond count with no range check, so hours may pass 24 and a
// negative hour makes the whole span negative: Hms(25, 3, 0) is 90,180,000 ms and Hms(-2, 0, 0) is
// -7,200,000 ms.
TimeSpan Hms(std::int64_t hours, std::int64_t minutes, std::int64_t seconds, std::int64_t milliseconds = 0) {
    return Ms(((hours * 60 + minutes) * 60 + seconds) * 1000 + milliseconds);
}

TEST(PlaybackTimeTest, FormatsPlayerAndSegmentTimes) {
    struct Case {
        TimeSpan time;
        QString playback, segment;
    };
    // Fractions are cut, not rounded, so even one tick below the hour still reads 59:59. The
    // playback form gains its hour field at one hour, while the segment form has it throughout.
    // Hours do not wrap at 24, and negative times read as zero.
    const Case cases[] = {
        {TimeSpan::Zero(), "0:00", "00:00:00"},
        {Hms(0, 59, 59, 900), "59:59", "00:59:59"},
        {TimeSpan(TimeSpan::TicksPerHour - 1), "59:59", "00:59:59"},
        {Hms(1, 0, 0), "1:00:00", "01:00:00"},
        {Hms(25, 0, 0), "25:00:00", "25:00:00"},
        {Hms(25, 3, 0), "25:03:00", "25:03:00"},
        {Hms(0, 7, 5, 999), "7:05", "00:07:05"},
        {Ms(-1), "0:00", "00:00:00"},
        {Hms(-2, 0, 0), "0:00", "00:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatPlaybackTime(c.time), c.playback) << c.time;
        EXPECT_EQ(FormatSegmentTime(c.time), c.segment) << c.time;
    }
    EXPECT_EQ(FormatSegmentRange(TranscriptionSegment("x", Hms(0, 1, 2, 500), Hms(25, 3, 0))), "00:01:02 - 25:03:00");
}

// The user's locale must not reach numbers exchanged with the slider.
class InvariantNumbersTest : public ::testing::Test {
protected:
    // With German rules 12.5 is written "12,5", so a helper that took the default locale would
    // fail the comparisons.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    // The default locale belongs to the whole process; without this reset, later tests would run
    // under German number rules.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(InvariantNumbersTest, WritesSliderNumbersShortestWithAPoint) {
    // Even an empty audio gets a maximum above zero, so the slider's range does not collapse to a
    // single point.
    EXPECT_EQ(FormatSliderMaximum(TimeSpan::Zero()), "0.01");
    EXPECT_EQ(FormatSliderMaximum(Ms(12'500)), "12.5");
    EXPECT_EQ(FormatSliderMaximum(Hms(3, 0, 0)), "10800");
    EXPECT_EQ(FormatSliderSeconds(TimeSpan::Zero()), "0");
    EXPECT_EQ(FormatSliderSeconds(Ms(1'234'567)), "1234.567");
    // The shortest text must still parse back to the very same double; the comparison is exact,
    // with no tolerance.
    for (const auto ticks : std::vector<std::int64_t>{1, 3, 12'345'678'901, 98'765'432'109'876}) {
        const auto text = FormatSliderSeconds(TimeSpan(ticks));
        EXPECT_EQ(ParseSliderSeconds(text), TimeSpan(ticks).TotalSeconds()) << text;
    }
}

TEST_F(InvariantNumbersTest, ParsesSliderValuesOrIgnoresThem) {
    struct Case {
        std::optional<QString> value;
        std::optional<double> seconds;
    };
    // Outer ASCII white space is dropped, but a no-break space is not. A value too large for a
    // double is rejected, while one too small becomes 0. "1,5" must give nothing although the
    // German default locale would read it as 1.5, and digits outside ASCII are refused as well.
    const Case cases[] = {
        {"12.5", 12.5},
        {" \t12.5\r\n", 12.5},
        {"+3", 3},
        {"-2.5", -2.5},
        {"1e3", 1000},
        {"1.5E-1", 0.15},
        {"5.", 5},
        {".5", 0.5},
        {"1e-400", 0},
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"1,000", std::nullopt},
        {"1,5", std::nullopt},
        {"1 000", std::nullopt},
        {"12.5s", std::nullopt},
        {"0x10", std::nullopt},
        {".", std::nullopt},
        {"e5", std::nullopt},
        {"NaN", std::nullopt},
        {"Infinity", std::nullopt},
        {"-inf", std::nullopt},
        {"1e400", std::nullopt},
        {"\u00a012", std::nullopt},
        {"\u0661\u0662", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseSliderSeconds(c.value), c.seconds) << c.value.value_or("(none)");
}

TEST(PlaybackRulesTest, SeekTargetsStayWithinTheAudio) {
    const auto duration = Ms(12'500);
    EXPECT_EQ(SeekTarget(-3, duration), TimeSpan::Zero());
    // Negative zero does not compare less than zero, so a plain "below zero" check lets it
    // through; the target must still equal Zero.
    EXPECT_EQ(SeekTarget(-0.0, duration), TimeSpan::Zero());
    EXPECT_EQ(SeekTarget(4.25, duration), Ms(4'250));
    EXPECT_EQ(SeekTarget(12.5, duration), duration);
    // 1e300 seconds is far beyond a 64-bit tick count, so the value has to be limited to the
    // duration before it is turned into ticks.
    EXPECT_EQ(SeekTarget(1e300, duration), duration);
    EXPECT_EQ(SeekTarget(std::numeric_limits<double>::max(), TimeSpan::Zero()), TimeSpan::Zero());
}

TEST(PlaybackRulesTest, RewindsOnlyWithin50MsOfTheEnd) {
    const auto duration = Ms(10'000);
    EXPECT_TRUE(ShouldRewindBeforePlay(duration, duration));
    // The limit is inclusive: 10,000 - 50 = 9,950 ms rewinds, and 9,949 ms does not. A position
    // past the end rewinds too.
    EXPECT_TRUE(ShouldRewindBeforePlay(Ms(9'950), duration));
    EXPECT_TRUE(ShouldRewindBeforePlay(Ms(12'000), duration));
    EXPECT_FALSE(ShouldRewindBeforePlay(Ms(9'949), duration));
    EXPECT_FALSE(ShouldRewindBeforePlay(TimeSpan::Zero(), duration));
    // With a zero duration, position 0 would also lie within 50 ms of the end, so an empty audio
    // needs its own exception from the rule.
    EXPECT_FALSE(ShouldRewindBeforePlay(TimeSpan::Zero(), TimeSpan::Zero()));
    EXPECT_FALSE(ShouldRewindBeforePlay(Ms(5), TimeSpan::Zero()));
}

TEST(PlaybackRulesTest, FindsTheFirstSegmentUnderThePlayHead) {
    // 0: 0-2 s, 1: 2-4 s (starts where 0 ends), gap, 2: 5-8 s, 3: 6-7 s
    // (inside 2), 4: 9-9 s (empty), 5: 10-9.5 s (ends before it starts).
    const TranscriptionDocument document({
        TranscriptionSegment("a", Ms(0), Ms(2'000)),
        TranscriptionSegment("b", Ms(2'000), Ms(4'000)),
        TranscriptionSegment("c", Ms(5'000), Ms(8'000)),
        TranscriptionSegment("d", Ms(6'000), Ms(7'000)),
        TranscriptionSegment("e", Ms(9'000), Ms(9'000)),
        TranscriptionSegment("f", Ms(10'000), Ms(9'500)),
    });
    struct Case {
        TimeSpan position;
        std::optional<int> active;
        std::vector<bool> contains;
    };
    // A segment includes its start but not its end: 2,000 ms belongs to segment 1 alone and 4,000
    // ms to none. At 6,500 ms segments 2 and 3 both contain the position, and the lower index
    // wins. The empty segment contains nothing, not even its own start, and neither does the
    // reversed one at 9,700 ms, between its end and its start.
    const Case cases[] = {
        {Ms(0), 0, {true, false, false, false, false, false}},
        {Ms(1'999), 0, {true, false, false, false, false, false}},
        {Ms(2'000), 1, {false, true, false, false, false, false}},
        {Ms(4'000), std::nullopt, {false, false, false, false, false, false}},
        {Ms(4'500), std::nullopt, {false, false, false, false, false, false}},
        {Ms(6'500), 2, {false, false, true, true, false, false}},
        {Ms(9'000), std::nullopt, {false, false, false, false, false, false}},
        {Ms(9'700), std::nullopt, {false, false, false, false, false, false}},
        {Ms(-1), std::nullopt, {false, false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindSegmentAt(&document, c.position), c.active) << c.position;
        // Each segment is also asked on its own, because FindSegmentAt reports one index and would
        // hide an overlap.
        for (std::size_t i = 0; i < c.contains.size(); ++i)
            EXPECT_EQ(SegmentContains(document.Segments()[i], c.position), c.contains[i]) << c.position << " #" << i;
    }
    EXPECT_EQ(FindSegmentAt(nullptr, Ms(0)), std::nullopt);
}

// The player as the loop sees it: one sample per tick, in order.
struct ScriptedPlayer {
    // The empty default suits tests that use only the Applier; a Reader over an empty script
    // throws from at() on its first call.
    explicit ScriptedPlayer(std::vector<PlaybackSample> script = {}) : samples(std::move(script)) {}

    std::vector<PlaybackSample> samples;
    std::vector<PlaybackSample> applied;
    std::size_t reads = 0;

    std::function<PlaybackSample()> Reader() {
        // Once the script runs out, the last sample repeats: with three samples, a fourth read
        // takes index min(3, 2) = 2. A loop that runs on is therefore caught by the count in
        // reads, not by an exception. The lambda holds this, so the player must outlive the loop.
        return [this] { return samples.at(std::min(reads++, samples.size() - 1)); };
    }
    std::function<QCoro::Task<>(PlaybackSample)> Applier() {
        return [this](PlaybackSample sample) -> QCoro::Task<> {
            applied.push_back(sample);
            co_return;
        };
    }
};

TEST(PlaybackPositionLoopTest, EndsAfterTheFirstTickThatIsNotPlaying) {
    // The last sample is not playing, yet it must still be applied, so that the page learns of the
    // stop and the final position.
    ScriptedPlayer player({{Ms(200), true}, {Ms(400), true}, {Ms(500), false}});
    std::stop_source source;
    QElapsedTimer clock;
    clock.start();
    test::wait(TrackPlaybackPosition(source.get_token(), player.Reader(), player.Applier(), std::chrono::milliseconds(20)));
    ASSERT_EQ(player.applied.size(), 3u);
    EXPECT_EQ(player.applied.back().Position, Ms(500));
    EXPECT_FALSE(player.applied.back().IsPlaying);
    EXPECT_EQ(player.reads, 3u);
    // Never read before the first period has passed.
    EXPECT_GE(clock.elapsed(), 3 * 20 - 5);
}

TEST(PlaybackPositionLoopTest, AStopEndsThePendingWaitWithoutAnUpdate) {
    ScriptedPlayer player({{Ms(200), true}});
    std::stop_source source;
    bool ended = false;
    // The lambda is kept in a variable because a coroutine reaches its captures through the lambda
    // object, which must live until the coroutine has ended.
    auto loop = [&]() -> QCoro::Task<> {
        // The 60 s period is far longer than the 5 s allowed below, so only the stop can end the
        // wait in time.
        co_await TrackPlaybackPosition(source.get_token(), player.Reader(), player.Applier(), std::chrono::seconds(60));
        ended = true;
    };
    // A QCoro task starts running when it is called, so the loop is already in its first wait when
    // the stop is requested.
    auto running = loop();
    source.request_stop();
    test::spinUntil([&] { return ended; }, std::chrono::seconds(5));
    EXPECT_TRUE(player.applied.empty());
    EXPECT_EQ(player.reads, 0u);
}

TEST(PlaybackPositionLoopTest, AStopDuringAnUpdateEndsTheLoopAfterIt) {
    std::stop_source source;
    std::vector<PlaybackSample> applied;
    ScriptedPlayer player({{Ms(200), true}});
    // The script would report "playing" forever, so the stop requested in here is the only thing
    // that can end the loop. The update under way completes, and no second one follows.
    auto apply = [&](PlaybackSample sample) -> QCoro::Task<> {
        applied.push_back(sample);
        source.request_stop();
        co_return;
    };
    test::wait(TrackPlaybackPosition(source.get_token(), player.Reader(), apply, std::chrono::milliseconds(20)));
    EXPECT_EQ(applied.size(), 1u);
}

TEST(PlaybackPositionLoopTest, AFailingReadEndsTheLoopSilently) {
    std::stop_source source;
    int reads = 0;
    // The call is counted before the throw, so a loop that caught the error and tried again would
    // show as more than one read.
    auto read = [&]() -> PlaybackSample {
        ++reads;
        throw std::runtime_error("player gone");
    };
    ScriptedPlayer player;
    test::wait(TrackPlaybackPosition(source.get_token(), read, player.Applier(), std::chrono::milliseconds(20)));
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(player.applied.empty());
}

}  // namespace
}  // namespace quorvel::components::pages
