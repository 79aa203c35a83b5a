// The ledger of cache files: what a killed process made is cleaned at a later
// start (its recordings kept and reported once), a running process's files
// never are, and a normal end deletes its own transient files. A killed
// process is a forked child that ends with SIGKILL, as the kernel ends it.
#include "core/cache_file_ledger.h"

#include <gmock/gmock.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace quorvel {
namespace {

using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using Kind = CacheFileLedger::Kind;

class CacheFileLedgerTest : public ::testing::Test {
protected:
    QString Folder() const { return root_.filePath(QStringLiteral("cache/app/instances")); }
    QString Cache() const { return root_.filePath(QStringLiteral("cache")); }
    QString InCache(const char* name) const { return QDir(Cache()).filePath(QString::fromUtf8(name)); }
    std::unique_ptr<CacheFileLedger> Open() const { return std::make_unique<CacheFileLedger>(Folder(), Cache()); }
    QStringList Records() const { return QDir(Folder()).entryList(QDir::Files); }

    // Owns each file and makes it, as the application does.
    static void Make(CacheFileLedger& ledger, const QString& path, Kind kind) {
        ledger.Own(path, kind);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("audio");
    }

    // A process that makes these files and is then killed.
    void MakeInKilledProcess(const std::vector<std::pair<QString, Kind>>& files) const {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CacheFileLedger ledger(Folder(), Cache());
            for (const auto& [path, kind] : files) {
                ledger.Own(path, kind);
                QFile file(path);
                if (!file.open(QIODevice::WriteOnly)) ::_exit(1);
                file.write("audio");
                file.close();
            }
            ::raise(SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }

    QTemporaryDir root_;
};

TEST_F(CacheFileLedgerTest, AKilledProcessIsCleanedOnceAndARunningOneNever) {
    const auto running = Open();
    Make(*running, InCache("converted-running.wav"), Kind::Transient);
    Make(*running, InCache("app/recording-running.wav"), Kind::Recording);
    MakeInKilledProcess({{InCache("imported-killed.mp3"), Kind::Transient},
                         {InCache("converted-killed.wav"), Kind::Transient},
                         {InCache("app/recording-killed.wav"), Kind::Recording}});

    const auto starting = Open();
    const auto left = starting->CleanUpEndedProcesses();
    EXPECT_THAT(left.Deleted, UnorderedElementsAre(InCache("imported-killed.mp3"), InCache("converted-killed.wav")));
    EXPECT_THAT(left.Recordings, UnorderedElementsAre(InCache("app/recording-killed.wav")));
    EXPECT_THAT(left.Undeletable, IsEmpty());
    EXPECT_FALSE(QFileInfo::exists(InCache("converted-killed.wav")));
    EXPECT_TRUE(QFileInfo::exists(InCache("app/recording-killed.wav"))) << "the only copy of what was said";
    for (const char* name : {"converted-running.wav", "app/recording-running.wav"})
        EXPECT_TRUE(QFileInfo::exists(InCache(name))) << name;
    EXPECT_EQ(Records().size(), 2u) << "the killed process's record is gone";

    // Reported once: a later start finds nothing more.
    const auto later = Open()->CleanUpEndedProcesses();
    EXPECT_THAT(later.Deleted, IsEmpty());
    EXPECT_THAT(later.Recordings, IsEmpty());
}

TEST_F(CacheFileLedgerTest, ANormalEndDeletesItsTransientFilesAndLeavesItsRecordingsToBeReported) {
    auto ending = Open();
    Make(*ending, InCache("imported-a.mp3"), Kind::Transient);
    Make(*ending, InCache("converted-a.wav"), Kind::Transient);
    Make(*ending, InCache("app/recording-a.wav"), Kind::Recording);
    ending->Own(InCache("converted-never-made.wav"), Kind::Transient);
    ASSERT_TRUE(QFile::remove(InCache("imported-a.mp3")));  // deleted by its user already

    EXPECT_THAT(ending->DeleteTransientFiles(), UnorderedElementsAre(InCache("converted-a.wav")));
    EXPECT_TRUE(QFileInfo::exists(InCache("app/recording-a.wav")));
    ending.reset();

    const auto left = Open()->CleanUpEndedProcesses();
    EXPECT_THAT(left.Recordings, UnorderedElementsAre(InCache("app/recording-a.wav")));
    EXPECT_THAT(left.Deleted, IsEmpty());
}

TEST_F(CacheFileLedgerTest, AnEndWithNothingLeftRemovesItsRecord) {
    auto ending = Open();
    Make(*ending, InCache("converted-b.wav"), Kind::Transient);
    ending->DeleteTransientFiles();
    ending.reset();
    EXPECT_THAT(Records(), IsEmpty());
}

TEST_F(CacheFileLedgerTest, ARecordNeverDeletesOutsideTheCacheOrOddPaths) {
    QDir().mkpath(Cache());
    const QString outside = root_.filePath(QStringLiteral("keep.txt"));
    const QString odd = InCache("converted new\nline %20.wav");
    MakeInKilledProcess({{odd, Kind::Transient}});
    QFile(outside).open(QIODevice::WriteOnly);
    // A record edited to name a file outside the cache, and one beside it.
    QFile forged(QDir(Folder()).filePath(QStringLiteral("forged.instance")));
    ASSERT_TRUE(forged.open(QIODevice::WriteOnly));
    forged.write("t " + QFile::encodeName(outside).replace(' ', "%20") + "\nt " +
                 QFile::encodeName(Cache() + "/../keep.txt") + "\nr\ngarbage\n");
    forged.close();

    const auto left = Open()->CleanUpEndedProcesses();
    EXPECT_THAT(left.Deleted, UnorderedElementsAre(odd));
    EXPECT_EQ(left.Undeletable.size(), 2);
    EXPECT_TRUE(QFileInfo::exists(outside));
}

// Without its folder the application goes on with a ledger that has no
// record: it must neither touch another process's files nor its own.
TEST_F(CacheFileLedgerTest, WithoutItsFolderTheReasonIsGivenAndNothingIsCleaned) {
    QDir().mkpath(Cache());
    QFile(InCache("app")).open(QIODevice::WriteOnly);
    try {
        Open();
        ADD_FAILURE() << "a ledger without its folder";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(), "Cannot create the folder " + Folder().toStdString() + ": Not a directory");
    }
    ASSERT_TRUE(QFile::remove(InCache("app")));
    MakeInKilledProcess({{InCache("converted-killed.wav"), Kind::Transient}});

    auto unrecorded = CacheFileLedger::Unrecorded();
    const auto left = unrecorded->CleanUpEndedProcesses();
    EXPECT_THAT(left.Deleted, IsEmpty());
    Make(*unrecorded, InCache("converted-own.wav"), Kind::Transient);
    EXPECT_THAT(unrecorded->DeleteTransientFiles(), IsEmpty());
    unrecorded.reset();
    EXPECT_TRUE(QFileInfo::exists(InCache("converted-killed.wav")));
    EXPECT_TRUE(QFileInfo::exists(InCache("converted-own.wav")));
    EXPECT_EQ(Records().size(), 1u) << "the killed process's record is left for a ledger with a folder";
}

}  // namespace
}  // namespace quorvel
