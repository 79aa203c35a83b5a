// Files the player cannot open, through the service and the real player:
// these fail before any audio device is looked for.
#include "core/qt_audio_playback_service.h"
#include "core/wav_audio_player.h"
#include "core/wav_format.h"

#include "audio_test_doubles.h"
#include "base/errors.h"
#include "support/task_error.h"
#include "support/wav_fixture.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// The WAV header reader's own message for these bytes.
std::string HeaderError(QByteArray bytes) {
    // The buffer works on this function's own copy of the bytes, which is declared first and so
    // outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        // The required rate of 16000 is what makes the 44100 Hz case fail although its header is
        // otherwise well formed.
        WavFormat::Read(buffer, {}, 16000);
    } catch (const std::exception& error) {
        return error.what();
    }
    // Reached only when the header reads without an error, which means the case needs a message of
    // its own.
    ADD_FAILURE() << "the header reads";
    return {};
}

// One file the player has to refuse. ShorterThanAnnounced brings its own message: it holds 6 bytes
// of samples against 8 declared.
struct Unopenable {
    const char* name;
    QByteArray bytes;
    std::string message;  // empty: the header reader's message
};

class WavAudioPlayerOpenTest : public ::testing::TestWithParam<Unopenable> {};

TEST_P(WavAudioPlayerOpenTest, FailsWithTheReasonAndLeavesTheSessionInactive) {
    QTemporaryDir folder;
    const QString path = folder.filePath("audio.wav");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().bytes);
    // Closed before loading so that buffered bytes reach the disk, since LoadAsync is given only
    // the path.
    file.close();
    test::ScriptedAudioSession session;
    // The capture makes the server link once, and the factory hands that same link to each player
    // it creates.
    QtAudioPlaybackService player(session, [server = std::make_shared<platform::SoundServerLink>()](const QUrl& url) {
        return WavAudioPlayer::FromUrl(url, server);
    });

    const std::string expected = GetParam().message.empty() ? HeaderError(GetParam().bytes) : GetParam().message;
    EXPECT_EQ(test::ErrorOf<InvalidOperation>(player.LoadAsync(path)), expected);
    EXPECT_FALSE(player.IsLoaded());
    // The session is already active when the load fails, so the failure has to give it back: one
    // deactivation after the activation, and no further calls.
    EXPECT_EQ(session.calls, QStringList({"category Playback", "activate", "deactivate 1"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WavAudioPlayerOpenTest,
    ::testing::Values(Unopenable{"Empty", QByteArray(), ""},
                      Unopenable{"PlainText", QByteArray("hello, this is not audio at all"), ""},
                      Unopenable{"CdRate", test::WavFixture().SampleRate(44100).Samples({1, 2}).Bytes(), ""},
                      Unopenable{"FloatingPoint", test::WavFixture().FormatTag(3).BitsPerSample(32).Bytes(), ""},
                      Unopenable{"TwelveBits", test::WavFixture().BitsPerSample(12).Bytes(), ""},
                      Unopenable{"ShorterThanAnnounced",
                                 test::WavFixture().Samples({1, 2, 3}).DeclaredDataSize(8).Bytes(),
                                 "The WAV file ends before its announced samples."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel
