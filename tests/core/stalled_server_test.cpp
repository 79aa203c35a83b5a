// Presses while the sound server is stalled (SIGSTOP of a PulseAudio daemon
// of the test's own): the first call that meets it waits a moment at most,
// every call after it fails at once with its notice, and the owner never
// gets a second device thread; once the server goes on (SIGCONT), so does
// the audio. A binary of its own: a daemon that was stopped keeps its sinks'
// timing askew for a while, which other device tests would feel.
#include "core/qt_audio_recorder_service.h"
#include "core/threaded_audio_recorder.h"
#include "playback_device_fixture.h"
#include "platform/audio/audio_session.h"
#include "support/own_pulse_daemon.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gmock/gmock.h>

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using test::NullSinkMonitor;
using test::OwnPulseDaemon;

// The threads of this process that Qt names "Audio device".
int AudioDeviceThreadCount() {
    int count = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "Audio device") ++count;
    }
    return count;
}

// A stalled sound server: the first call that meets it waits a moment,
// every call after it fails at once, and the owner never gets a second
// thread; once the server goes on, so does the audio.
class StalledServerTest : public test::PlaybackDeviceTest {
protected:
    // Expects each press to keep the main thread from its events at most 250 ms
    // and to add no more than one device thread in all; gives the texts of the
    // presses that failed as a device that does not answer.
    std::vector<std::string> PressesAnswer(int presses, const std::function<void()>& press, const std::string& what) {
        const int threads = AudioDeviceThreadCount();
        std::vector<std::string> errors;
        for (int i = 0; i < presses; ++i) {
            watch.Restart();
            try {
                press();
            } catch (const InvalidOperation& error) {
                errors.push_back(error.what());
            }
            EXPECT_LT(watch.MaxGap(), 250ms) << what << ", press " << i + 1;
        }
        EXPECT_LE(AudioDeviceThreadCount(), threads + 1) << what;
        return errors;
    }

    void TearDown() override { OwnPulseDaemon::Instance().Resume(); }
};

TEST_F(StalledServerTest, PlayAndPauseAnswerAtOnceAndPlaySoundsOnceItGoesOn) {
    NullSinkMonitor speakers(QStringLiteral("speakers"));
    speakers.Hold();
    speakers.Device();
    test::wait(player.LoadAsync(path));
    ExpectSoundAfter(speakers, [&] { test::wait(player.PlayAsync()); }, "play before the stall");
    PauseUntilSilent(speakers);

    OwnPulseDaemon::Instance().Stall();
    // The workspace's play button.
    const auto errors = PressesAnswer(
        10, [&] { test::wait(player.IsPlaying() ? player.PauseAsync() : player.PlayAsync()); }, "play button");
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "Playback did not start. The audio output does not answer.");

    OwnPulseDaemon::Instance().Resume();
    test::StartOnceTheServerAnswers([&] { test::wait(player.PlayAsync()); });
    PauseUntilSilent(speakers);
    ExpectSoundAfter(speakers, [&] { test::wait(player.PlayAsync()); }, "play once the server goes on");
}

TEST_F(StalledServerTest, RecordAnswersAtOnceAndRecordsOnceItGoesOn) {
    QtAudioRecorderService recorder(platform::AudioSession::SharedInstance(),
                                    std::make_shared<platform::RecordPermission>(),
                                    platform::FileSystem(folder.path(), folder.path()), ThreadedAudioRecorder::Factory());
    const auto recordFor300Ms = [&] {
        QElapsedTimer clock;
        clock.start();
        test::spinUntil([&] { return clock.elapsed() >= 300; });
        return QFileInfo(test::wait(recorder.StopAsync())).size();
    };
    test::wait(recorder.StartAsync());
    recordFor300Ms();

    OwnPulseDaemon::Instance().Stall();
    const auto errors = PressesAnswer(10, [&] { test::wait(recorder.StartAsync()); }, "record button");
    ASSERT_EQ(errors.size(), 10u);
    EXPECT_THAT(errors.back(), ::testing::EndsWith("The audio input does not answer."));

    OwnPulseDaemon::Instance().Resume();
    test::StartOnceTheServerAnswers([&] { test::wait(recorder.StartAsync()); });
    EXPECT_GT(recordFor300Ms(), 44);
}

}  // namespace
}  // namespace quorvel
