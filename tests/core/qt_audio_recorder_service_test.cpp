/*
 * Drives QtAudioRecorderService through starts and stops against scripted doubles and checks what
 * it returned, what it threw and which steps it took. The fixture owns one session and one script.
 * A test sets the results they are to give, runs the service, then compares script.log for the
 * recorder's steps and session.calls for the session's, both in order. Start failures and file
 * lengths run as parameter tables over the same fixture, and the last test starts from a worker
 * thread to see where the steps run.
 */
#include "core/qt_audio_recorder_service.h"

#include "audio_test_doubles.h"
#include "core/application_files.h"
#include "base/errors.h"
#include "support/event_loop.h"
#include "support/task_error.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace quorvel {
namespace {

using test::AudioScript;
using test::ErrorOf;
using test::ScriptedAudioSession;

// Answers without suspending, so a start goes straight on to its next step or to its refusal.
class AnsweringPermission final : public platform::RecordPermission {
public:
    explicit AnsweringPermission(bool granted) : granted_(granted) {}
    QCoro::Task<bool> RequestRecordPermissionAsync() const override { co_return granted_; }

private:
    bool granted_;
};

// Makes a std::string of a text constant, so that a literal can be appended with +, which two
// character pointers do not allow.
std::string Text(const char* text) {
    return text;
}

class RecorderServiceTest : public ::testing::Test {
protected:
    // The service works on the fixture's own session and script, so a test can still change a
    // result after this call and read the effects afterwards. The service must not outlive the
    // fixture; each test keeps it as a local.
    QtAudioRecorderService MakeService(bool permissionGranted = true) {
        return QtAudioRecorderService(session, std::make_shared<AnsweringPermission>(permissionGranted),
                                       platform::FileSystem(cache.path(), cache.path()),
                                       test::ScriptedRecorders(script));
    }
    // Only computes the path and creates nothing. One test relies on the folder being absent,
    // another puts a plain file in its place.
    QString RecordingsFolder() const { return QDir(cache.path()).filePath(AppFolderName); }

    // A new folder for each test, removed with its contents when the fixture goes, so no recording
    // carries over.
    QTemporaryDir cache;
    ScriptedAudioSession session;
    // Works both ways: tests set the results here, and the recorder double writes log, lastPath
    // and onMainThread back.
    AudioScript script;
};

TEST_F(RecorderServiceTest, RecordsIntoANewlyNamedFileOfTheCacheFolder) {
    auto service = MakeService();
    test::wait(service.StartAsync());
    // The order counts: the category is set before the session is activated.
    EXPECT_EQ(session.calls, QStringList({"category Record", "activate"}));
    EXPECT_EQ(session.Category(), platform::AudioSessionCategory::Record);
    EXPECT_TRUE(session.IsActive());

    const QString path = test::wait(service.StopAsync());
    EXPECT_EQ(path, script.lastPath);
    EXPECT_EQ(QFileInfo(path).absolutePath(), RecordingsFolder());
    const QString name = QFileInfo(path).fileName();
    EXPECT_TRUE(QRegularExpression(R"(^recording-[0-9a-f]{32}\.wav$)").match(name).hasMatch()) << name.toStdString();
    // Ties the constants to the pattern above: "recording-" has 10 characters and ".wav" has 4,
    // which makes 14 around the 32 hex digits.
    EXPECT_EQ(QString(QtAudioRecorderService::RecordingFilePrefix).size() + QString(WavFileExtension).size(), 14);
    EXPECT_EQ(script.log, QStringList({"create " + name, "prepare", "record", "stop", "release"}));
    EXPECT_EQ(session.calls.last(), "deactivate 1");
    EXPECT_FALSE(session.IsActive());
    EXPECT_TRUE(QFileInfo::exists(path));

    // The path is forgotten: a second stop has nothing to give.
    EXPECT_EQ(ErrorOf<InvalidOperation>(service.StopAsync()), Text(QtAudioRecorderService::NoRecordingFileText));
    EXPECT_EQ(session.Deactivations(), 1);
}

// The fault is set only after the start, so the service has to ask its recorder at the time of the
// call rather than keep an answer from the start.
TEST_F(RecorderServiceTest, ARecordingThatEndedByItselfSaysWhyAndStillHandsOverItsFile) {
    auto service = MakeService();
    EXPECT_EQ(service.Interruption(), std::nullopt);
    test::wait(service.StartAsync());
    EXPECT_EQ(service.Interruption(), std::nullopt);

    script.fault = QStringLiteral("The audio input \"Headset\" is no longer available.");
    EXPECT_EQ(service.Interruption(), script.fault);
    const QString path = test::wait(service.StopAsync());
    EXPECT_EQ(path, script.lastPath);
    // script.fault is still set here, so the empty answer can only come from the service no longer
    // asking that recorder.
    EXPECT_EQ(service.Interruption(), std::nullopt) << "the stop let the recorder go";
}

TEST_F(RecorderServiceTest, StopWithoutStartFailsAfterItsWaitAndTouchesNothing) {
    auto service = MakeService();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(ErrorOf<InvalidOperation>(service.StopAsync()), Text(QtAudioRecorderService::NoRecordingFileText));
    // The stop waits at least 100 ms even with nothing to stop, so the wait comes before the check
    // for a path.
    EXPECT_GE(clock.elapsed(), 100);
    // Not even a deactivation is expected, because no start has taken the session.
    EXPECT_TRUE(session.calls.isEmpty());
    EXPECT_TRUE(script.log.isEmpty());
}

TEST_F(RecorderServiceTest, PermissionDeniedCreatesNoFileAndLeavesTheSessionAlone) {
    auto service = MakeService(false);
    EXPECT_EQ(ErrorOf<InvalidOperation>(service.StartAsync()), Text(QtAudioRecorderService::PermissionDeniedText));
    EXPECT_TRUE(session.calls.isEmpty());
    EXPECT_TRUE(script.log.isEmpty());
    // The missing folder shows that permission is asked before anything is made on disk.
    EXPECT_FALSE(QFileInfo::exists(RecordingsFolder()));
}

TEST_F(RecorderServiceTest, StartingAgainEndsTheRunningRecordingAndKeepsItsFile) {
    auto service = MakeService();
    test::wait(service.StartAsync());
    const QString first = script.lastPath;
    test::wait(service.StartAsync());
    const QString second = script.lastPath;

    EXPECT_NE(first, second);
    EXPECT_EQ(QFileInfo(first).absolutePath(), QFileInfo(second).absolutePath());
    // The running recorder is stopped and released before the next one is created, so two never
    // exist at once.
    EXPECT_EQ(script.log, QStringList({"create " + QFileInfo(first).fileName(), "prepare", "record", "stop", "release",
                                       "create " + QFileInfo(second).fileName(), "prepare", "record"}));
    // The stop gives the second path only; the first file stays on disk although no stop returned
    // it.
    EXPECT_EQ(test::wait(service.StopAsync()), second);
    EXPECT_TRUE(QFileInfo::exists(first));
}

// Each way a start can fail: its message, what it did, and that the next stop
// still ends idle with the held session deactivated once.
struct StartFailure {
    const char* name;
    // A plain function pointer, so the table's lambdas cannot capture and reach the doubles only
    // through these two references.
    void (*arrange)(AudioScript&, ScriptedAudioSession&);
    std::string message;
    QStringList log;  // with "create" for the created file's step
    // The state right after the failed start: false when category or activation was refused, true
    // for later failures, where the session stays held until the next stop.
    bool sessionActive;
    bool keepsRecorder = false;  // the failed start leaves its recorder in place
};

class RecorderStartFailureTest : public RecorderServiceTest, public ::testing::WithParamInterface<StartFailure> {};

TEST_P(RecorderStartFailureTest, FailsWithItsMessageAndTheNextStopEndsIdle) {
    const StartFailure& failure = GetParam();
    // Arranged before the start, which is the call that meets the prepared results.
    failure.arrange(script, session);
    auto service = MakeService();

    EXPECT_EQ(ErrorOf<InvalidOperation>(service.StartAsync()), failure.message);
    QStringList log = script.log;
    // The file name is random, so "create recording-….wav" is cut at its first space to "create".
    // The guard is for rows that fail before any recorder step, whose log has no first entry.
    if (!log.isEmpty()) log[0] = log[0].section(' ', 0, 0);
    EXPECT_EQ(log, failure.log);
    EXPECT_EQ(session.IsActive(), failure.sessionActive);

    // Marks where the start's steps end, so that mid() below yields only what the stop added.
    const int stepsBeforeStop = static_cast<int>(script.log.size());
    // The text of this error is not compared; what counts is the state the stop leaves behind.
    test::ErrorOf<InvalidOperation>(service.StopAsync());
    // Counted over the start and the stop together, and one for each row, even where the session
    // never became active.
    EXPECT_EQ(session.Deactivations(), 1);
    EXPECT_FALSE(session.IsActive());
    // A recorder the failed start kept is released by the stop, and only then.
    EXPECT_EQ(script.log.mid(stepsBeforeStop), failure.keepsRecorder ? QStringList({"release"}) : QStringList());
    EXPECT_EQ(ErrorOf<InvalidOperation>(service.StopAsync()), Text(QtAudioRecorderService::NoRecordingFileText));
    EXPECT_EQ(session.Deactivations(), 1);
}

const std::string categoryPrefix = QtAudioRecorderService::CategoryErrorPrefix;
const std::string activationPrefix = QtAudioRecorderService::ActivationErrorPrefix;

// The rows follow the order of a start: category, activation, creation, prepare, record. The
// expected log therefore grows with the step that fails; a refused record gives create, prepare,
// record and release, with no stop because nothing was running. An error without a description
// leaves the bare prefix or the fallback text.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecorderStartFailureTest,
    ::testing::Values(
        StartFailure{"CategoryRejected",
                     [](AudioScript&, ScriptedAudioSession& s) { s.categoryError = {{"device busy"}}; },
                     categoryPrefix + "device busy", {}, false},
        StartFailure{"CategoryRejectedWithoutDescription",
                     [](AudioScript&, ScriptedAudioSession& s) { s.categoryError = platform::AudioError{}; },
                     categoryPrefix, {}, false},
        StartFailure{"ActivationRejected",
                     [](AudioScript&, ScriptedAudioSession& s) { s.activationError = {{"in a call"}}; },
                     activationPrefix + "in a call", {}, false},
        StartFailure{"CreationErrorWithoutRecorder",
                     [](AudioScript& a, ScriptedAudioSession&) {
                         // The request is logged although it yields no recorder, so the row
                         // expects "create" and no "release".
                         a.create = false;
                         a.creationError = {{"No audio input device is available."}};
                     },
                     "No audio input device is available.", {"create"}, true},
        StartFailure{"NeitherRecorderNorError", [](AudioScript& a, ScriptedAudioSession&) { a.create = false; },
                     QtAudioRecorderService::CreationFallbackText, {"create"}, true},
        StartFailure{"ErrorWithoutDescription",
                     [](AudioScript& a, ScriptedAudioSession&) {
                         a.create = false;
                         // An error with no description gives the same text as no error at all.
                         a.creationError = platform::AudioError{};
                     },
                     QtAudioRecorderService::CreationFallbackText, {"create"}, true},
        StartFailure{"ErrorBesideARecorder",
                     [](AudioScript& a, ScriptedAudioSession&) { a.creationError = {{"odd settings"}}; },
                     "odd settings", {"create"}, true, true},
        StartFailure{"PrepareRefused",
                     [](AudioScript& a, ScriptedAudioSession&) {
                         a.prepareResult = false;
                         // No file is left behind, as with a recorder that never got to write.
                         a.fileSize.reset();
                     },
                     QtAudioRecorderService::PrepareFailedText, {"create", "prepare", "release"}, true},
        StartFailure{"RecordRefused",
                     [](AudioScript& a, ScriptedAudioSession&) {
                         a.startResult = false;
                         a.fileSize.reset();
                     },
                     QtAudioRecorderService::RecordFailedText, {"create", "prepare", "record", "release"}, true},
        StartFailure{"RecordRefusedWithItsCause",
                     [](AudioScript& a, ScriptedAudioSession&) {
                         a.startResult = false;
                         a.fileSize.reset();
                         // The recorder's fault is appended to the fixed text after a space.
                         a.fault = QStringLiteral("The audio input \"Headset\" is no longer available.");
                     },
                     Text(QtAudioRecorderService::RecordFailedText) +
                         " The audio input \"Headset\" is no longer available.",
                     {"create", "prepare", "record", "release"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The length test on the file the stop examines.
struct FileSizeCase {
    std::optional<qint64> size;  // none: the recorder left no file
    std::string message;         // empty: the path comes back
};

class RecorderFileSizeTest : public RecorderServiceTest, public ::testing::WithParamInterface<FileSizeCase> {};

TEST_P(RecorderFileSizeTest, OnlyAFileLongerThanAHeaderIsARecording) {
    script.fileSize = GetParam().size;
    auto service = MakeService();
    test::wait(service.StartAsync());
    const QString path = script.lastPath;
    if (GetParam().message.empty()) {
        EXPECT_EQ(test::wait(service.StopAsync()), path);
    } else {
        EXPECT_EQ(ErrorOf<InvalidOperation>(service.StopAsync()), GetParam().message);
    }
    // A refused file is not deleted: with sizes 0 and 44 the stop fails, yet the file is still
    // there.
    EXPECT_EQ(QFileInfo::exists(path), GetParam().size.has_value());
    EXPECT_FALSE(session.IsActive());
    // The path is forgotten even when the stop failed, so the same file is not reported twice.
    EXPECT_EQ(ErrorOf<InvalidOperation>(service.StopAsync()), Text(QtAudioRecorderService::NoRecordingFileText));
}

// The limit lies between the last two rows: 44 bytes is a bare header and counts as empty, 45 is
// the shortest file accepted.
INSTANTIATE_TEST_SUITE_P(Cases, RecorderFileSizeTest,
                         ::testing::Values(FileSizeCase{std::nullopt, QtAudioRecorderService::NoRecordingFileText},
                                           FileSizeCase{0, QtAudioRecorderService::EmptyRecordingText},
                                           FileSizeCase{44, QtAudioRecorderService::EmptyRecordingText},
                                           FileSizeCase{45, ""}));

TEST_F(RecorderServiceTest, AFolderThatCannotBeMadeFailsWithItsOwnError) {
    // A plain file under the folder's name keeps the folder from being created.
    QFile blocker(RecordingsFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto service = MakeService();
    EXPECT_THROW(test::wait(service.StartAsync()), std::runtime_error);
    EXPECT_TRUE(script.log.isEmpty());
}

// Takes pointers, which the coroutine's frame copies, so both targets must live until done is set.
// If the start throws, done stays false.
QCoro::Task<> StartFromWorker(QtAudioRecorderService* service, std::atomic<bool>* done) {
    co_await service->StartAsync();
    *done = true;
}

TEST_F(RecorderServiceTest, StepsRunOnTheMainThreadWhenStartedFromAnotherThread) {
    auto service = MakeService();
    std::atomic<bool> done = false;
    QThread* worker = QThread::create([&] { StartFromWorker(&service, &done); });
    worker->start();
    // Comes before worker->wait(), which blocks this thread, the one the recorder's steps have to
    // run on.
    test::spinUntil([&] { return done.load(); });
    worker->wait();
    delete worker;
    EXPECT_EQ(script.log.size(), 3);
    EXPECT_TRUE(script.onMainThread);
    EXPECT_EQ(test::wait(service.StopAsync()), script.lastPath);
    // Checked again because the stop has added its own steps since.
    EXPECT_TRUE(script.onMainThread);
}

}  // namespace
}  // namespace quorvel
