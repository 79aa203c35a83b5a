// Outputs that go and come back during playback, on a PulseAudio daemon of
// the test's own: the last output unplugged while playing, and a headset
// unplugged, Play and Pause pressed meanwhile, then plugged in again and made
// the sound server's default. A binary of its own: the daemon keeps the
// default that was set, and other device tests count on the first output
// loaded being the default; and after Qt Multimedia 6.4 has lost a stream
// this way it may keep the sound server's lock, so that it no longer
// connects again to a server that was restarted.
#include "playback_device_fixture.h"
#include "support/own_pulse_daemon.h"
#include "support/pactl.h"

#include <QElapsedTimer>

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using test::AnswersWithin;
using test::NullSinkMonitor;
using test::Unplug;

class OutputChangesTest : public test::PlaybackDeviceTest {};

TEST_F(OutputChangesTest, HeadsetPluggedInAgainAndMadeTheDefaultIsWherePlaySounds) {
    auto headset = std::make_unique<NullSinkMonitor>(QStringLiteral("earphones"));
    NullSinkMonitor speakers(QStringLiteral("loudspeakers"));
    headset->Hold();
    speakers.Hold();
    headset->Device();
    speakers.Device();
    test::wait(player.LoadAsync(path));
    ExpectSoundAfter(*headset, [&] { test::wait(player.PlayAsync()); }, "play on the headset");
    PauseUntilSilent(*headset);

    Unplug(*headset);
    headset.reset();
    ExpectSoundAfter(speakers, [&] { test::wait(player.PlayAsync()); }, "play while the headset is away");
    PauseUntilSilent(speakers);

    headset = std::make_unique<NullSinkMonitor>(QStringLiteral("earphones"));
    headset->Hold();
    headset->Device();
    test::RunPactl({QStringLiteral("set-default-sink"), QStringLiteral("earphones")});
    QElapsedTimer settled;
    settled.start();
    test::spinUntil([&] { return settled.elapsed() >= 2000; });
    const qint64 speakersMark = speakers.Frames();
    ExpectSoundAfter(*headset, [&] { test::wait(player.PlayAsync()); }, "play once the headset is the default");
    EXPECT_EQ(speakers.FirstSound(speakersMark), std::nullopt) << "the speakers sound too";
}

TEST_F(OutputChangesTest, LastOutputUnpluggedWhilePlayingStopsWhereTheSoundStopped) {
    auto speakers = std::make_unique<NullSinkMonitor>(QStringLiteral("speakers"));
    speakers->Hold();
    speakers->Device();
    test::wait(player.LoadAsync(path));
    ExpectSoundAfter(*speakers, [&] { test::wait(player.PlayAsync()); }, "play on the speakers");
    const qint64 mark = *speakers->FirstSound(0);
    test::spinUntil([&] { return speakers->SoundFrames(mark) > NullSinkMonitor::SampleRate * 3 / 2; }, 5s);

    watch.Restart();
    const double heard = static_cast<double>(speakers->SoundFrames(mark)) / NullSinkMonitor::SampleRate;
    test::RunPactl({QStringLiteral("unload-module"), speakers->ModuleIndex()});
    QElapsedTimer clock;
    clock.start();
    try {
        test::spinUntil([&] { return !player.IsPlaying(); }, 3s);
    } catch (const std::runtime_error&) {
    }
    EXPECT_LE(clock.elapsed(), 1000) << "still playing, with nowhere to play";
    EXPECT_EQ(player.Interruption(), "No audio output device is available.");
    // Where the sound stopped: what was heard, and what played until the
    // sink went. Rendered-ahead audio may make it a little later.
    EXPECT_GE(player.Position().TotalSeconds(), heard - 0.1);
    EXPECT_LE(player.Position().TotalSeconds(), heard + 0.5);
    EXPECT_LT(watch.MaxGap(), AnswersWithin);
}

}  // namespace
}  // namespace quorvel
