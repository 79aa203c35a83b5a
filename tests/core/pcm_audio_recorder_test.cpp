// Settings the recorder cannot write are refused when it is created, before
// any audio device is looked for.
#include "core/pcm_audio_recorder.h"

#include "core/qt_audio_recorder_service.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// One refusal: `change` alters a single setting or the location, starting from the service's own
// recording settings, so the error can be put down to that one change.
struct Refusal {
    const char* name;
    void (*change)(AudioSettings&, QUrl&);
    QString description;
};

class PcmAudioRecorderRefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(PcmAudioRecorderRefusalTest, GivesNoRecorderAndSaysWhy) {
    QTemporaryDir folder;
    AudioSettings settings = QtAudioRecorderService::RecordingSettings();
    // The target lies in the empty temporary folder, so a file created there before the refusal
    // would be found by the last check.
    QUrl url = QUrl::fromLocalFile(folder.filePath("r.wav"));
    GetParam().change(settings, url);

    platform::SoundServerLink server;
    const AudioRecorderCreation created = PcmAudioRecorder::Create(url, settings, server);
    EXPECT_FALSE(created.Recorder);
    // Fatal, because the next line dereferences the error.
    ASSERT_TRUE(created.Error);
    EXPECT_EQ(created.Error->LocalizedDescription, GetParam().description);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

// Floating point, big-endian samples and another format share this text, so the tests do not tell
// those three apart by message.
const QString notPcm = "Only little-endian integer linear PCM can be recorded.";
const QString outOfRange = "The recording's sample rate or channel count is out of range.";

// A rate must be whole as well as above zero: 16000.5 is refused with the same text as 0. An
// unsupported bit depth has its own message that repeats the number. GoogleTest accepts only
// letters, digits and underscores in the names made by the last argument.
INSTANTIATE_TEST_SUITE_P(
    Cases, PcmAudioRecorderRefusalTest,
    ::testing::Values(
        Refusal{"RemoteLocation", [](AudioSettings&, QUrl& u) { u = QUrl("https://example.invalid/r.wav"); },
                "Recordings can only be written to a local file."},
        Refusal{"FloatingPoint", [](AudioSettings& s, QUrl&) { s.LinearPcmFloat = true; }, notPcm},
        Refusal{"BigEndian", [](AudioSettings& s, QUrl&) { s.LinearPcmBigEndian = true; }, notPcm},
        Refusal{"OtherFormat", [](AudioSettings& s, QUrl&) { s.Format = static_cast<AudioFormatType>(0x61616320); },
                notPcm},
        Refusal{"TwentyFourBits", [](AudioSettings& s, QUrl&) { s.LinearPcmBitDepth = 24; },
                "Recording with 24 bits per sample is not supported."},
        Refusal{"NoChannels", [](AudioSettings& s, QUrl&) { s.NumberChannels = 0; }, outOfRange},
        Refusal{"FractionalRate", [](AudioSettings& s, QUrl&) { s.SampleRate = 16000.5; }, outOfRange},
        Refusal{"ZeroRate", [](AudioSettings& s, QUrl&) { s.SampleRate = 0; }, outOfRange}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel
