// The player and the recorder while devices come and go, on a PulseAudio
// daemon of the test's own: an output unplugged while paused or while
// playing, the sound server killed during playback and started again, and
// the microphone unplugged during a recording. Whatever happens,
// the main thread keeps answering, and a start sounds on the output that is
// the default at that moment.
#include "core/qt_audio_playback_service.h"
#include "core/qt_audio_recorder_service.h"
#include "core/threaded_audio_recorder.h"
#include "core/wav_format.h"
#include "core/wav_sample_reader.h"
#include "base/errors.h"
#include "platform/audio/audio_session.h"
#include "playback_device_fixture.h"
#include "support/event_loop.h"
#include "support/main_thread_watch.h"
#include "support/null_sink_monitor.h"
#include "support/own_pulse_daemon.h"
#include "support/pactl.h"
#include "support/task_error.h"
#include "support/wav_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QTemporaryDir>

#include <gmock/gmock.h>

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using test::NullSinkMonitor;
using test::AnswersWithin;
using test::OwnPulseDaemon;
using test::Unplug;

// The headset, then the speakers: the sound server's default output is the
// first one loaded, and so is Qt Multimedia's (it lists them in that order,
// and learns of a changed default only once that output changes).
struct Outputs {
    Outputs() {
        headset.Hold();
        speakers.Hold();
        headset.Device();
        speakers.Device();
        EXPECT_EQ(QMediaDevices::defaultAudioOutput().id(), QByteArray("headset"));
    }
    NullSinkMonitor headset{QStringLiteral("headset")};
    NullSinkMonitor speakers{QStringLiteral("speakers")};
};

class DeviceChangeTest : public test::PlaybackDeviceTest {};

// Play, or a segment's time button (a seek, then play).
struct Press {
    const char* name;
    std::optional<TimeSpan> segmentStart;
};

void PrintTo(const Press& press, std::ostream* out) { *out << press.name; }

class UnpluggedWhilePausedTest : public DeviceChangeTest, public ::testing::WithParamInterface<Press> {};

TEST_P(UnpluggedWhilePausedTest, PlaySoundsOnTheOutputThatIsLeft) {
    Outputs outputs;
    auto& [headset, speakers] = outputs;
    test::wait(player.LoadAsync(path));
    ExpectSoundAfter(headset, [&] { test::wait(player.PlayAsync()); }, "play on the headset");
    PauseUntilSilent(headset);
    const TimeSpan paused = player.Position();

    Unplug(headset);
    ExpectSoundAfter(
        speakers,
        [&] {
            if (GetParam().segmentStart) test::wait(player.SeekAsync(*GetParam().segmentStart));
            test::wait(player.PlayAsync());
        },
        "play after the headset went");
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_GT(player.Position(), GetParam().segmentStart.value_or(paused));
}

INSTANTIATE_TEST_SUITE_P(Presses, UnpluggedWhilePausedTest,
                         ::testing::Values(Press{"Play", std::nullopt},
                                           Press{"SegmentTime", TimeSpan::FromMilliseconds(3000)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceChangeTest, UnpluggedWhilePlayingPauseThenPlaySoundsOnTheOutputThatIsLeft) {
    Outputs outputs;
    auto& [headset, speakers] = outputs;
    test::wait(player.LoadAsync(path));
    ExpectSoundAfter(headset, [&] { test::wait(player.PlayAsync()); }, "play on the headset");

    // The sound server moves what plays to the output that is left.
    ExpectSoundAfter(speakers, [&] { Unplug(headset); }, "unplugging while playing");
    PauseUntilSilent(speakers);
    ExpectSoundAfter(speakers, [&] { test::wait(player.PlayAsync()); }, "play after the pause");
}

TEST_F(DeviceChangeTest, SoundServerKilledDuringPlaybackKeepsThePositionAndPlaysOnceItIsBack) {
    auto& daemon = OwnPulseDaemon::Instance();
    auto headset = std::make_unique<NullSinkMonitor>(QStringLiteral("headset"));
    headset->Hold();
    headset->Device();
    test::wait(player.LoadAsync(path));
    test::wait(player.PlayAsync());
    test::spinUntil([&] { return player.Position() > TimeSpan::FromMilliseconds(1500); }, 5s);

    watch.Restart();
    const TimeSpan beforeKill = player.Position();
    daemon.Kill();
    test::spinUntil([&] { return !player.IsPlaying(); }, 1s);
    EXPECT_EQ(player.Interruption(), "The connection to the sound server was lost.");
    EXPECT_GE(player.Position(), beforeKill);
    EXPECT_LE(player.Position(), beforeKill + TimeSpan::FromMilliseconds(500));
    const TimeSpan kept = player.Position();

    // Play while the server is down fails at once.
    EXPECT_EQ(test::ErrorOf<InvalidOperation>(player.PlayAsync()),
              "Playback did not start. The sound server cannot be reached. "
              "If audio stays unavailable once it runs again, restart the application.");
    EXPECT_LT(watch.MaxGap(), AnswersWithin);
    EXPECT_EQ(player.Position(), kept);

    // Qt Multimedia connects again on its own if the server is back within
    // seconds; once it lists the new default output, Play sounds there. For
    // a moment after it lists it, a start may still fail as while the server
    // was away (seen in some runs on a loaded machine).
    headset.reset();
    daemon.Start();
    NullSinkMonitor speakers(QStringLiteral("speakers"));
    speakers.Hold();
    speakers.Device();
    test::StartOnceTheServerAnswers([&] { test::wait(player.PlayAsync()); });
    PauseUntilSilent(speakers);
    ExpectSoundAfter(speakers, [&] { test::wait(player.PlayAsync()); }, "play once the server is back");
    EXPECT_GE(player.Position(), kept);
    EXPECT_EQ(player.Interruption(), std::nullopt);
}

// The recording as the recogniser reads it: its header complete and exact.
std::vector<float> ReadRecording(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const WavFormat format = WavFormat::Read(file, {}, WavSampleReader::SampleRate);
    EXPECT_EQ(format.dataOffset, 44);
    EXPECT_EQ(format.dataSize, file.size() - 44) << "the header's size is not that of the data";
    file.seek(0);
    return WavSampleReader::ReadSamples(file, {});
}

// What ends a recording: the microphone unplugged, or the sound server gone.
struct Loss {
    const char* name;
    void (*cause)();
    const char* interruption;
};

void PrintTo(const Loss& loss, std::ostream* out) { *out << loss.name; }

class RecordingLossTest : public DeviceChangeTest, public ::testing::WithParamInterface<Loss> {
protected:
    // The next case records from the microphone again.
    void TearDown() override {
        if (std::string(GetParam().name) != "MicrophoneUnplugged") return;
        OwnPulseDaemon::Instance().PlugMicrophone();
        test::spinUntil([] { return !QMediaDevices::audioInputs().isEmpty(); });
    }
};

TEST_P(RecordingLossTest, EndsTheRecordingAndKeepsWhatWasRecorded) {
    QtAudioRecorderService recorder(platform::AudioSession::SharedInstance(),
                                    std::make_shared<platform::RecordPermission>(),
                                    platform::FileSystem(folder.path(), folder.path()), ThreadedAudioRecorder::Factory());
    test::wait(recorder.StartAsync());
    QElapsedTimer clock;
    clock.start();
    test::spinUntil([&] { return clock.elapsed() >= 600; });
    EXPECT_EQ(recorder.Interruption(), std::nullopt);

    watch.Restart();
    GetParam().cause();
    test::spinUntil([&] { return recorder.Interruption().has_value(); }, 1s);
    EXPECT_EQ(recorder.Interruption(), QString::fromUtf8(GetParam().interruption));
    EXPECT_LT(watch.MaxGap(), AnswersWithin);

    const QString recording = test::wait(recorder.StopAsync());
    const std::vector<float> samples = ReadRecording(recording);
    // The null source hands over up to its latency at once.
    EXPECT_GE(samples.size(), 16000u * 3 / 10);
    EXPECT_LE(samples.size(), 16000u * 3);
}

INSTANTIATE_TEST_SUITE_P(
    Losses, RecordingLossTest,
    ::testing::Values(Loss{"MicrophoneUnplugged",
                           [] {
                               test::RunPactl({QStringLiteral("unload-module"),
                                               OwnPulseDaemon::Instance().MicrophoneModule()});
                           },
                           "The audio input \"Microphone\" is no longer available."},
                      Loss{"SoundServerKilled", [] { OwnPulseDaemon::Instance().Kill(); },
                           "The connection to the sound server was lost."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel
