/*
 * Drives the playback service with a scripted audio session and scripted players, so that failures
 * can be arranged at will and no sound device takes part. The session records its calls in one
 * list and the players theirs in another, and the tests compare both with the exact sequence
 * expected. A load lets the previous player go, sets the category, activates the session, then
 * creates and prepares a player; a failure at any of these steps leaves the service unloaded.
 * Tests change the script after the service is built, and the next call follows the change.
 */
#include "core/qt_audio_playback_service.h"

#include "audio_test_doubles.h"
#include "base/errors.h"
#include "support/event_loop.h"
#include "support/task_error.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using test::AudioScript;
using test::ErrorOf;
using test::ScriptedAudioSession;

// Makes a std::string of a text constant, so that it is compared by content and can be joined with
// +.
std::string Text(const char* text) {
    return text;
}

class PlaybackServiceTest : public ::testing::Test {
protected:
    // Empty files are enough: a load needs the file to exist, while the duration comes from the
    // script.
    PlaybackServiceTest() {
        for (const QString& path : {first, second}) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }

    // Order matters from here on: the paths are built from the folder, and the service, declared
    // last, is destroyed before the session and script it works with.
    QTemporaryDir folder;
    QString first = folder.filePath("first.wav");
    QString second = folder.filePath("second.wav");
    ScriptedAudioSession session;
    AudioScript script;
    QtAudioPlaybackService service{session, test::ScriptedPlayers(script)};
};

// Pausing, seeking and unloading are harmless without a player and do not even touch the session;
// only playing is an error.
TEST_F(PlaybackServiceTest, WithoutAPlayerNothingHappensAndPlayingFails) {
    EXPECT_FALSE(service.IsLoaded());
    EXPECT_FALSE(service.IsPlaying());
    EXPECT_EQ(service.Position(), TimeSpan::Zero());
    EXPECT_EQ(service.Duration(), TimeSpan::Zero());
    test::wait(service.PauseAsync());
    test::wait(service.SeekAsync(TimeSpan::FromMilliseconds(500)));
    test::wait(service.UnloadAsync());
    EXPECT_EQ(ErrorOf<InvalidOperation>(service.PlayAsync()), Text(QtAudioPlaybackService::NothingLoadedText));
    EXPECT_TRUE(session.calls.isEmpty());
    EXPECT_TRUE(script.log.isEmpty());
}

TEST_F(PlaybackServiceTest, LoadPreparesAPausedPlayerAndReadsItsTimes) {
    // 12,345,678.9 ticks, which the duration below shows cut to 12,345,678.
    script.duration = 1.23456789;
    test::wait(service.LoadAsync(first));
    EXPECT_EQ(session.calls, QStringList({"category Playback", "activate"}));
    // No "play" in the list: loading only prepares.
    EXPECT_EQ(script.log, QStringList({"create first.wav", "prepare"}));
    EXPECT_TRUE(service.IsLoaded());
    EXPECT_FALSE(service.IsPlaying());
    EXPECT_EQ(service.Duration(), TimeSpan(12'345'678));
    EXPECT_EQ(service.Position(), TimeSpan::Zero());

    test::wait(service.PlayAsync());
    EXPECT_TRUE(service.IsPlaying());
    test::wait(service.PauseAsync());
    EXPECT_FALSE(service.IsPlaying());
    EXPECT_TRUE(service.IsLoaded());
}

TEST_F(PlaybackServiceTest, LoadingAgainReleasesTheFirstPlayerAndDeactivatesBeforeOpening) {
    test::wait(service.LoadAsync(first));
    test::wait(service.PlayAsync());
    test::wait(service.LoadAsync(second));
    // The old player is stopped and released before the new one is created. The session's list
    // below is separate, so each list proves the order only among its own calls.
    EXPECT_EQ(script.log, QStringList({"create first.wav", "prepare", "play", "stop", "release", "create second.wav",
                                       "prepare"}));
    EXPECT_EQ(session.calls, QStringList({"category Playback", "activate", "deactivate 1", "category Playback",
                                          "activate"}));
    EXPECT_TRUE(session.IsActive());
    EXPECT_FALSE(service.IsPlaying());
}

TEST_F(PlaybackServiceTest, UnloadingTwiceDeactivatesOnce) {
    test::wait(service.LoadAsync(first));
    test::wait(service.UnloadAsync());
    test::wait(service.UnloadAsync());
    EXPECT_EQ(session.Deactivations(), 1);
    EXPECT_FALSE(service.IsLoaded());
    // Skips "create" and "prepare"; the second unload must add nothing after the release.
    EXPECT_EQ(script.log.mid(2), QStringList({"stop", "release"}));
}

TEST_F(PlaybackServiceTest, ARefusedPlayFailsAndStaysLoaded) {
    script.startResult = false;
    test::wait(service.LoadAsync(first));
    // With no fault in the script the message is the bare text; the next test shows a fault
    // appended after a space.
    EXPECT_EQ(ErrorOf<InvalidOperation>(service.PlayAsync()), Text(QtAudioPlaybackService::PlayFailedText));
    EXPECT_TRUE(service.IsLoaded());
    EXPECT_FALSE(service.IsPlaying());
}

TEST_F(PlaybackServiceTest, ARefusedPlaySaysWhyAndSoDoesTheInterruption) {
    test::wait(service.LoadAsync(first));
    EXPECT_EQ(service.Interruption(), std::nullopt);
    script.startResult = false;
    script.fault = QStringLiteral("The sound server cannot be reached.");
    EXPECT_EQ(ErrorOf<InvalidOperation>(service.PlayAsync()),
              "Playback did not start. The sound server cannot be reached.");
    EXPECT_EQ(service.Interruption(), script.fault);

    // Playing, whatever the player last said, nothing interrupts it.
    script.startResult = true;
    // The fault is still set in the script, so the empty interruption comes from playing, and
    // after the unload from having no player.
    test::wait(service.PlayAsync());
    EXPECT_EQ(service.Interruption(), std::nullopt);
    test::wait(service.UnloadAsync());
    EXPECT_EQ(service.Interruption(), std::nullopt);
}

// Each way a load can fail, after a first file was loaded: the previous
// player is always let go first, and the service ends unloaded.
struct LoadFailure {
    const char* name;
    // Runs after the first file has loaded, so it affects only the second load.
    void (*arrange)(AudioScript&, ScriptedAudioSession&);
    bool missingFile;
    // The word "path" is a marker for the file-not-found text with the path added, since the
    // temporary folder's name is known only at run time.
    std::string message;
    QStringList log;            // after the first file's "create", "prepare", "stop", "release"
    QStringList sessionCalls;  // after the first file's "category Playback", "activate", "deactivate 1"
};

// The fixture is already a GoogleTest test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PlaybackLoadFailureTest : public PlaybackServiceTest, public ::testing::WithParamInterface<LoadFailure> {};

TEST_P(PlaybackLoadFailureTest, FailsWithItsMessageAndEndsUnloaded) {
    const LoadFailure& failure = GetParam();
    test::wait(service.LoadAsync(first));
    failure.arrange(script, session);
    const QString path = failure.missingFile ? folder.filePath("missing.wav") : second;

    // The error's type is part of the contract: a missing file is FileNotFound, every other case
    // InvalidOperation.
    const std::string message = failure.missingFile ? ErrorOf<FileNotFound>(service.LoadAsync(path))
                                                    : ErrorOf<InvalidOperation>(service.LoadAsync(path));
    EXPECT_EQ(message, failure.message == "path" ? Text(QtAudioPlaybackService::FileNotFoundText) + ": " +
                                                       path.toStdString()
                                                 : failure.message);
    EXPECT_FALSE(service.IsLoaded());
    EXPECT_EQ(script.log.mid(0, 4), QStringList({"create first.wav", "prepare", "stop", "release"}));
    // Past the first file's four entries, only what the failed load did remains.
    EXPECT_EQ(script.log.mid(4), failure.log);
    EXPECT_EQ(session.calls.mid(0, 3), QStringList({"category Playback", "activate", "deactivate 1"}));
    EXPECT_EQ(session.calls.mid(3), failure.sessionCalls);
}

const std::string categoryPrefix = QtAudioPlaybackService::CategoryErrorPrefix;
const std::string activationPrefix = QtAudioPlaybackService::ActivationErrorPrefix;
const QStringList opened = {"category Playback", "activate"};

// A missing file is noticed before the session is set up again. A session that rejected its
// category or activation is not deactivated, but once active it is deactivated after every later
// failure. An error without a text leaves the bare prefix, or the fallback text when opening
// failed. An error beside a player counts as a failure: that player is released without a stop,
// whereas one that refused to prepare is stopped first.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaybackLoadFailureTest,
    ::testing::Values(
        LoadFailure{"MissingFile", [](AudioScript&, ScriptedAudioSession&) {}, true, "path", {}, {}},
        LoadFailure{"CategoryRejected",
                    [](AudioScript&, ScriptedAudioSession& s) { s.categoryError = {{"device busy"}}; }, false,
                    categoryPrefix + "device busy", {}, {"category Playback"}},
        LoadFailure{"ActivationRejected",
                    [](AudioScript&, ScriptedAudioSession& s) { s.activationError = platform::AudioError{}; },
                    false, activationPrefix, {}, opened},
        LoadFailure{"NotOpened",
                    [](AudioScript& a, ScriptedAudioSession&) {
                        a.create = false;
                        a.creationError = {{"The WAV file does not hold integer PCM audio."}};
                    },
                    false, "The WAV file does not hold integer PCM audio.", {"create second.wav"},
                    opened + QStringList{"deactivate 1"}},
        LoadFailure{"NeitherPlayerNorError", [](AudioScript& a, ScriptedAudioSession&) { a.create = false; }, false,
                    QtAudioPlaybackService::OpenFallbackText, {"create second.wav"},
                    opened + QStringList{"deactivate 1"}},
        LoadFailure{"ErrorBesideAPlayer",
                    [](AudioScript& a, ScriptedAudioSession&) { a.creationError = platform::AudioError{}; }, false,
                    QtAudioPlaybackService::OpenFallbackText, {"create second.wav", "release"},
                    opened + QStringList{"deactivate 1"}},
        LoadFailure{"PrepareRefused", [](AudioScript& a, ScriptedAudioSession&) { a.prepareResult = false; }, false,
                    QtAudioPlaybackService::PrepareFailedText,
                    {"create second.wav", "prepare", "stop", "release"}, opened + QStringList{"deactivate 1"}},
        LoadFailure{"PrepareRefusedWithItsCause",
                    [](AudioScript& a, ScriptedAudioSession&) {
                        // The player's own fault follows the general text after a space, as with a
                        // refused play.
                        a.prepareResult = false;
                        a.fault = QStringLiteral("No audio output device is available.");
                    },
                    false, Text(QtAudioPlaybackService::PrepareFailedText) + " No audio output device is available.",
                    {"create second.wav", "prepare", "stop", "release"}, opened + QStringList{"deactivate 1"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder exists but is no file, and an empty path names nothing; both count as not found before
// a player is created.
TEST_F(PlaybackServiceTest, ADirectoryIsNotAnAudioFile) {
    EXPECT_FALSE(ErrorOf<FileNotFound>(service.LoadAsync(folder.path())).empty());
    EXPECT_FALSE(ErrorOf<FileNotFound>(service.LoadAsync(QString())).empty());
    EXPECT_TRUE(script.log.isEmpty());
}

// Seeking on audio of 2.5 s: the time handed to the player, in seconds.
struct SeekCase {
    // The time asked for, which may lie outside the audio, and the seconds that the player must be
    // given for it.
    TimeSpan to;
    double seconds;
};

class PlaybackSeekTest : public PlaybackServiceTest, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(PlaybackSeekTest, IsClampedToTheAudioAndKeepsPlaying) {
    script.duration = 2.5;
    test::wait(service.LoadAsync(first));
    test::wait(service.PlayAsync());
    test::wait(service.SeekAsync(GetParam().to));
    // QString writes the number in its short form, so 1250 ms is logged as "seek 1.25" and a
    // clamped negative time as "seek 0".
    EXPECT_EQ(script.log.last(), QStringLiteral("seek %1").arg(GetParam().seconds));
    EXPECT_TRUE(service.IsPlaying());
    // For 1.25 s this is 12,500,000 ticks; the position reports the clamped time, not the one
    // asked for.
    EXPECT_EQ(service.Position(), TimeSpan(static_cast<std::int64_t>(GetParam().seconds * 10'000'000)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaybackSeekTest,
    ::testing::Values(SeekCase{TimeSpan(-1), 0.0}, SeekCase{TimeSpan::FromMilliseconds(-3000), 0.0},
                      SeekCase{TimeSpan(std::numeric_limits<std::int64_t>::min()), 0.0},
                      SeekCase{TimeSpan::Zero(), 0.0}, SeekCase{TimeSpan::FromMilliseconds(1250), 1.25},
                      SeekCase{TimeSpan(25'000'000), 2.5}, SeekCase{TimeSpan(25'000'001), 2.5},
                      SeekCase{TimeSpan(std::numeric_limits<std::int64_t>::max()), 2.5}));

}  // namespace
}  // namespace quorvel
