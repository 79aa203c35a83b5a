// The player over many rounds of play, pause, seek and play-from-segment on
// a null sink of the test's own: after every step the tone must really reach
// the sink's monitor and the position must move on.
#include "core/qt_audio_playback_service.h"
#include "core/threaded_audio_player.h"
#include "platform/audio/audio_session.h"
#include "support/event_loop.h"
#include "support/null_sink_monitor.h"
#include "support/wav_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace quorvel {
namespace {

using namespace std::chrono_literals;

constexpr int Cycles = 30;
constexpr int ToneSeconds = 10;

bool SpinUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    try {
        test::spinUntil(done, timeout);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

class PlaybackCyclesTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::WavFixture().Samples(test::ToneSamples(ToneSeconds)).WriteTo(path);
        test::wait(player.LoadAsync(path));
    }
    void TearDown() override { test::wait(player.UnloadAsync()); }

    // What the page does for a segment's time button.
    void PlayFromSegment(TimeSpan start) {
        test::wait(player.SeekAsync(start));
        if (!player.IsPlaying()) test::wait(player.PlayAsync());
    }

    // Runs `step` and expects it to keep playing: the position half a second
    // past `from` and 0.4 s of tone at the monitor, more than the output
    // holds, within a generous bound for a busy machine.
    void ExpectPlaysOn(const std::function<void()>& step, TimeSpan from, const std::string& what) {
        const qint64 mark = monitor.Frames();
        const TimeSpan target = from + TimeSpan::FromMilliseconds(500);
        step();
        ASSERT_TRUE(player.IsPlaying()) << what;
        bool sounded = false;
        bool moved = false;
        SpinUntil(
            [&] {
                sounded = sounded || monitor.SoundFrames(mark) >= test::NullSinkMonitor::SampleRate * 4 / 10;
                moved = moved || player.Position() > target;
                return sounded && moved;
            },
            4s);
        ASSERT_TRUE(sounded) << what << ": " << monitor.SoundFrames(mark) << " frames of tone reached the sink";
        ASSERT_TRUE(moved) << what << ": the position stopped at " << player.Position().TotalSeconds() << " s";
    }

    void PauseUntilSilent(const std::string& what) {
        test::wait(player.PauseAsync());
        ASSERT_FALSE(player.IsPlaying()) << what;
        const TimeSpan paused = player.Position();
        ASSERT_TRUE(SpinUntil([&] { return monitor.SilentFor(100ms); }, 3s)) << what << ": the sink kept sounding";
        ASSERT_EQ(player.Position(), paused) << what << ": the position moved while paused";
    }

    test::NullSinkMonitor monitor;
    QTemporaryDir folder;
    QString path = folder.filePath("tone.wav");
    QtAudioPlaybackService player{platform::AudioSession::SharedInstance(),
                                  ThreadedAudioPlayer::FactoryOn(monitor.Device())};
};

TEST_F(PlaybackCyclesTest, KeepsPlayingThroughManyPausesSeeksAndSegmentPlays) {
    for (int cycle = 0; cycle < Cycles; ++cycle) {
        const std::string at = "cycle " + std::to_string(cycle);
        const auto segment = TimeSpan::FromMilliseconds(cycle % 8 * 1000);
        const auto seekTarget = TimeSpan::FromMilliseconds((cycle * 700 + 350) % 8000);
        const auto laterSegment = TimeSpan::FromMilliseconds((cycle + 3) % 8 * 1000 + 500);

        ASSERT_NO_FATAL_FAILURE(ExpectPlaysOn([&] { test::wait(player.PlayAsync()); }, player.Position(),
                                              at + ", play"));
        ASSERT_NO_FATAL_FAILURE(ExpectPlaysOn([&] { test::wait(player.SeekAsync(seekTarget)); }, seekTarget,
                                              at + ", seek while playing"));
        ASSERT_NO_FATAL_FAILURE(PauseUntilSilent(at + ", pause"));
        ASSERT_NO_FATAL_FAILURE(ExpectPlaysOn([&] { PlayFromSegment(segment); }, segment,
                                              at + ", play from a segment"));
        ASSERT_NO_FATAL_FAILURE(ExpectPlaysOn([&] { PlayFromSegment(laterSegment); }, laterSegment,
                                              at + ", another segment while playing"));
        ASSERT_NO_FATAL_FAILURE(PauseUntilSilent(at + ", pause after the segments"));
    }
}

}  // namespace
}  // namespace quorvel
