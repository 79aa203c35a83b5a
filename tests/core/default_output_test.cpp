// A headset unplugged, Play and Pause pressed meanwhile, then the headset
// plugged in again and made the sound server's default: the next Play
// sounds on it, and not on the speakers, on a PulseAudio daemon of the
// test's own. A binary of its own: the daemon keeps the default that was
// set, and other device tests count on the first output loaded being the
// default.
#include "playback_device_fixture.h"
#include "support/own_pulse_daemon.h"
#include "support/pactl.h"

#include <QElapsedTimer>
#include <QMediaDevices>

#include <algorithm>

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using test::NullSinkMonitor;

bool Listed(const QString& sink) {
    const auto outputs = QMediaDevices::audioOutputs();
    return std::any_of(outputs.begin(), outputs.end(),
                       [&](const QAudioDevice& device) { return device.id() == sink.toUtf8(); });
}

// Removes the sink as unplugging it does, and waits until Qt Multimedia knows.
void Unplug(const NullSinkMonitor& sink) {
    test::RunPactl({QStringLiteral("unload-module"), sink.ModuleIndex()});
    test::spinUntil([&] { return !Listed(sink.SinkName()); });
}

class DefaultOutputTest : public test::PlaybackDeviceTest {};

TEST_F(DefaultOutputTest, HeadsetPluggedInAgainAndMadeTheDefaultIsWherePlaySounds) {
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

}  // namespace
}  // namespace quorvel
