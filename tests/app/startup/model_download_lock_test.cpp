// The lock that lets one instance at a time download the model into a
// folder. A lock of another instance is one taken through another open file:
// flock() refuses it even within one process.
#include "app/startup/model_download.h"
#include "app/startup/model_download_lock.h"
#include "base/errors.h"
#include "support/event_loop.h"

#include <gmock/gmock.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>

#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel::services::model {
namespace {

using namespace std::chrono_literals;
using ::testing::UnorderedElementsAre;

// Each test gets a folder of its own, so locks and leftovers of one test cannot reach another.
// Paths are built from the model's path, as the lock file's name is the model's with ".lock"
// added.
class ModelDownloadLockTest : public ::testing::Test {
protected:
    QString In(const char* name) const { return QDir(folder_.path()).filePath(QString::fromUtf8(name)); }
    QString Model() const { return In("model.bin"); }
    QString LockFile() const { return In("model.bin.lock"); }

    // ASSERT_TRUE returns from the function it stands in, which therefore has to be void; a
    // failure here ends Write but not the test that called it.
    static void Write(const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("bytes");
    }

    QTemporaryDir folder_;
};

TEST_F(ModelDownloadLockTest, OneHolderAtATimeAndNoFileLeftAfterIt) {
    auto held = ModelDownloadLock::TryAcquire(Model());
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(QFileInfo::exists(LockFile()));
    EXPECT_EQ(ModelDownloadLock::TryAcquire(Model()), nullptr);
    held->Release();
    EXPECT_FALSE(QFileInfo::exists(LockFile()));
    // A second release must do no harm, even though the lock file is already gone.
    held->Release();
    auto next = ModelDownloadLock::TryAcquire(Model());
    ASSERT_NE(next, nullptr);
    // Destroying the holder has to let go just as Release() does, file included.
    next.reset();
    EXPECT_FALSE(QFileInfo::exists(LockFile()));
}

// A holder that was killed leaves its lock file, but not its lock.
TEST_F(ModelDownloadLockTest, ALockOfAKilledInstanceIsFree) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The lower-case release() gives up the pointer without destroying the lock, so the child
        // still holds it when it is killed. _exit() leaves without running destructors, which
        // would otherwise remove the folder the parent is using.
        if (!ModelDownloadLock::TryAcquire(Model()).release()) ::_exit(1);
        ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Fails if the child could not take the lock, since it then exits with 1 instead of dying by
    // the signal.
    ASSERT_TRUE(WIFSIGNALED(status));
    // The file has to be there still, or the next line would only show that a fresh lock can be
    // taken.
    ASSERT_TRUE(QFileInfo::exists(LockFile()));
    EXPECT_NE(ModelDownloadLock::TryAcquire(Model()), nullptr);
}

TEST_F(ModelDownloadLockTest, TheHolderRemovesOnlyTheDownloadsLeftBesideItsModel) {
    const QString target = In("target");
    Write(target);
    // A leftover is named after the model, then a dot, and ends in ".download". The last three
    // names each miss one part of that: another model, a hyphen where the dot should be, and
    // another ending.
    for (const char* name : {"model.bin", "model.bin.download", "model.bin.1f2e3d4c5b6a7980.download",
                             "other.bin.1f2e3d4c5b6a7980.download", "model.bin-copy.download", "model.bin.part"})
        Write(In(name));
    // A link counts by its own name. Removing it must leave the file it points to, which is why
    // "target" is still expected at the end.
    ASSERT_TRUE(QFile::link(target, In("model.bin.linked.download")));
    EXPECT_THAT(TemporaryDownloads(Model()),
                UnorderedElementsAre(In("model.bin.download"), In("model.bin.1f2e3d4c5b6a7980.download"),
                                     In("model.bin.linked.download")));
    // The lock is a temporary and is released at the end of this statement, so model.bin.lock is
    // not in the listing below.
    ModelDownloadLock::TryAcquire(Model())->RemoveLeftovers();
    // QDir::System also lists links whose target is gone, so a link left behind would show up in
    // either case.
    EXPECT_THAT(QDir(folder_.path()).entryList(QDir::Files | QDir::System),
                UnorderedElementsAre("model.bin", "other.bin.1f2e3d4c5b6a7980.download", "model.bin-copy.download",
                                     "model.bin.part", "target"));
}

TEST_F(ModelDownloadLockTest, AWaitEndsWhenTheHolderLetsGoOrTheWaiterStops) {
    auto other = ModelDownloadLock::TryAcquire(Model());
    ASSERT_NE(other, nullptr);
    int waits = 0;
    // Released after three polls, so the waiter has to look several times before it succeeds.
    QTimer::singleShot(3 * ModelDownloadLockPoll, [&] { other->Release(); });
    auto taken = test::wait(AcquireModelDownloadLockAsync(Model(), 30s, [&](const OthersDownload&) { ++waits; }, {}));
    EXPECT_NE(taken, nullptr);
    // The callback runs when there is something new to show and not at every poll: the other
    // instance has no temporary file here, and 30 seconds are too long for a stall.
    EXPECT_EQ(waits, 1);

    std::stop_source stop;
    QTimer::singleShot(ModelDownloadLockPoll, [&] { stop.request_stop(); });
    // The lock in taken is still held and is what this second wait runs into; if it were released
    // earlier, the wait would succeed and not be cancelled.
    EXPECT_THROW(test::wait(AcquireModelDownloadLockAsync(Model(), 30s, {}, stop.get_token())), OperationCanceled);
    EXPECT_TRUE(QFileInfo::exists(LockFile())) << "the holder's lock is left as it is";
}

// The other instance's temporary file appears, grows twice and then stops
// growing, as when that instance is stopped with its lock held: the waiter
// shows each size, then the stall, and still takes the lock only once it is
// let go.
TEST_F(ModelDownloadLockTest, AWaiterFollowsTheOthersFileAndSaysWhenItStallsWithoutTakingTheLock) {
    auto other = ModelDownloadLock::TryAcquire(Model());
    ASSERT_NE(other, nullptr);
    const QString partial = In("model.bin.0123456789abcdef.download");
    const auto append = [&partial](const char* bytes) {
        QFile file(partial);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(bytes);
    };
    // Between the waiter's looks, which come every ModelDownloadLockPoll.
    const auto poll = ModelDownloadLockPoll;
    // Twice the two polls between the appends below, so that pause does not count as a stall.
    const auto stall = 4 * poll;
    // Half a poll off the waiter's rhythm: written at 1.5 polls, the 5 bytes are seen at about 2,
    // and the 10 bytes written by 3.5 polls at about 4.
    QTimer::singleShot(poll + poll / 2, [&] { append("12345"); });
    QTimer::singleShot(3 * poll + poll / 2, [&] { append("67890"); });
    bool released = false;
    // That is 10 polls after the start. The last growth is seen at about 4, so the stall is due at
    // about 8 and leaves two polls in which a waiter that wrongly took the lock would be caught.
    QTimer::singleShot(3 * poll + stall + 3 * poll, [&] {
        released = true;
        other->Release();
    });
    std::vector<OthersDownload> seen;
    auto taken = test::wait(
        AcquireModelDownloadLockAsync(Model(), stall, [&](const OthersDownload& others) { seen.push_back(others); }, {}),
        30s);
    EXPECT_NE(taken, nullptr);
    EXPECT_TRUE(released) << "the lock was taken while held";
    // No file yet, then 5 bytes, then 10, then the same 10 marked as stalled; polls that find
    // nothing new add no entry.
    EXPECT_EQ(seen, (std::vector<OthersDownload>{{std::nullopt, false}, {5, false}, {10, false}, {10, true}}));
}

TEST_F(ModelDownloadLockTest, ALockFileThatCannotBeMadeSaysWhy) {
    // A null result means that another instance holds the lock. A folder that does not exist must
    // not look like that, or a waiter would wait for a holder that is not there, so it is reported
    // as an exception.
    const QString missing = In("no-such-folder/model.bin");
    try {
        ModelDownloadLock::TryAcquire(missing);
        ADD_FAILURE() << "a lock without its folder";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(), "Cannot open " + missing.toStdString() + ".lock: No such file or directory");
    }
}

}  // namespace
}  // namespace quorvel::services::model
