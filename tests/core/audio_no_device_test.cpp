// The recorder and the player on a machine with no audio devices at all:
// both fail with a clear message, at once.
#include "core/qt_audio_playback_service.h"
#include "core/qt_audio_recorder_service.h"
#include "core/threaded_audio_recorder.h"
#include "platform/audio/audio_session.h"
#include "base/errors.h"
#include "support/task_error.h"
#include "support/wav_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using namespace std::chrono_literals;

// Points Qt Multimedia at a sound server that does not exist before the first
// device lookup, whatever runs on this machine.
class NoSoundServer : public ::testing::Environment {
public:
    void SetUp() override { qputenv("PULSE_SERVER", "unix:/nonexistent/quorvel-no-sound-server"); }
};
[[maybe_unused]] ::testing::Environment* const noSoundServer = ::testing::AddGlobalTestEnvironment(new NoSoundServer);

TEST(AudioWithoutDevices, RecordingFailsForWantOfAnInput) {
    QTemporaryDir cache;
    QtAudioRecorderService recorder(platform::AudioSession::SharedInstance(),
                                     std::make_shared<platform::RecordPermission>(),
                                     platform::FileSystem(cache.path(), cache.path()), ThreadedAudioRecorder::Factory());
    EXPECT_EQ(test::ErrorOf<InvalidOperation>(recorder.StartAsync()), "No audio input device is available.");
    EXPECT_EQ(test::ErrorOf<InvalidOperation>(recorder.StopAsync()),
              std::string(QtAudioRecorderService::NoRecordingFileText));
    EXPECT_FALSE(platform::AudioSession::SharedInstance().IsActive());
}

TEST(AudioWithoutDevices, LoadingFailsForWantOfAnOutput) {
    QTemporaryDir folder;
    const QString path = folder.filePath("tone.wav");
    test::WavFixture().Samples({0, 1000, 0, -1000}).WriteTo(path);
    QtAudioPlaybackService player;
    EXPECT_EQ(test::ErrorOf<InvalidOperation>(player.LoadAsync(path)), "No audio output device is available.");
    EXPECT_FALSE(player.IsLoaded());
    EXPECT_FALSE(platform::AudioSession::SharedInstance().IsActive());
}

}  // namespace
}  // namespace quorvel
