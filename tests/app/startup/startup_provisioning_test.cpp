// The start-up page's provisioning: the model kept, downloaded or waited for
// while another instance downloads it, and a page left during a download.
#include "app/components/page_routes.h"
#include "core/application_files.h"
#include "core/cache_file_ledger.h"
#include "startup_page_fixture.h"
#include "support/event_loop.h"

#include <gmock/gmock.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <thread>

namespace quorvel::components::pages {
namespace {

using namespace std::chrono_literals;
using services::model::MinimumWhisperModelBytes;
using services::model::ModelSource;
using test::HttpAnswer;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

QString S(const char* text) { return QString::fromUtf8(text); }

TEST_F(StartupTest, AModelOfExactlyTheMinimumIsKeptAndMadeReadable) {
    PlaceModel(MinimumWhisperModelBytes, QFile::ReadOwner);
    ShowAndWaitUntilDone();
    EXPECT_TRUE(server_.Requests().isEmpty());
    EXPECT_EQ(ModeOf(folders_.ModelPath()), 0644u);
    EXPECT_THAT(history_, ElementsAre(QStringLiteral("workspace")));
    EXPECT_EQ(Startup::CacheFolder, folders_.CacheFolder());
    EXPECT_EQ(Startup::WhisperModelPath, folders_.ModelPath());
}

TEST_F(StartupTest, AModelOneByteShortIsDownloadedAgainWithProgress) {
    PlaceModel(MinimumWhisperModelBytes - 1);
    server_.Enqueue(Zeros(MinimumWhisperModelBytes));
    ShowAndWaitUntilDone();
    ASSERT_EQ(server_.Requests().size(), 1);
    EXPECT_EQ(server_.Requests().first().target, "/model");
    EXPECT_EQ(QFileInfo(folders_.ModelPath()).size(), MinimumWhisperModelBytes);
    EXPECT_EQ(ModeOf(folders_.ModelPath()), 0644u);
    EXPECT_THAT(Temporaries(), IsEmpty());
    EXPECT_THAT(history_, ElementsAre(QStringLiteral("workspace")));
    ASSERT_GE(statuses_.size(), 2u);
    EXPECT_NE(std::find(statuses_.begin(), statuses_.end(), S(StartupDownloadText)), statuses_.end());
    EXPECT_EQ(statuses_.back(), QStringLiteral("Downloading the speech model: 100% done"));
    EXPECT_LE(statuses_.size(), 104u);
}

TEST_F(StartupTest, WithoutFolderOrLengthTheDownloadTextStays) {
    ASSERT_FALSE(QFileInfo::exists(folders_.CacheFolder()));
    server_.Enqueue(Zeros(MinimumWhisperModelBytes, HttpAnswer::Framing::Chunked));
    ShowAndWaitUntilDone();
    EXPECT_EQ(QFileInfo(folders_.ModelPath()).size(), MinimumWhisperModelBytes);
    EXPECT_THAT(history_, ElementsAre(QStringLiteral("workspace")));
    EXPECT_EQ(statuses_.back(), S(StartupDownloadText));
    EXPECT_TRUE(ui_.Markup().contains(QStringLiteral("startup-hint")));
}

TEST_F(StartupTest, AFailedDownloadShowsTheErrorAndKeepsTheOldModel) {
    PlaceModel(MinimumWhisperModelBytes - 1);
    server_.Enqueue(HttpAnswer::Status(404));
    ShowAndWaitUntilDone();
    EXPECT_THAT(Status().toStdString(), HasSubstr(S(StartupErrorPrefix).toStdString()));
    EXPECT_THAT(Status().toStdString(), HasSubstr("404"));
    EXPECT_FALSE(Spinning());
    EXPECT_EQ(QFileInfo(folders_.ModelPath()).size(), MinimumWhisperModelBytes - 1);
    EXPECT_THAT(Temporaries(), IsEmpty());
    EXPECT_TRUE(history_.empty());
}

TEST_F(StartupTest, AServerThatNeverAnswersFailsAfterTheStallLimit) {
    page_.Registrations().AddSingleton<ModelSource>(std::make_shared<ModelSource>(
        ModelSource{server_.BaseUrl().resolved(QUrl(QStringLiteral("model"))), 300ms}));
    server_.Enqueue(HttpAnswer::Silence());
    ShowAndWaitUntilDone();
    EXPECT_THAT(Status().toStdString(), HasSubstr("no answer within 300 ms"));
    EXPECT_EQ(server_.Requests().size(), 1);
    EXPECT_TRUE(history_.empty());
    EXPECT_THAT(Temporaries(), IsEmpty());
}

// Another instance downloads: this one says so, never touches that download,
// and then uses the model it put in place.
TEST_F(StartupTest, WhileAnotherInstanceDownloadsThisOneWaitsAndThenUsesItsModel) {
    auto other = DownloadingElsewhere();
    ASSERT_NE(other, nullptr);
    Show();
    ui_.SettleUntil([this] { return Status() == S(StartupWaitingText); });
    SettleFor(2 * services::model::ModelDownloadLockPoll);
    EXPECT_TRUE(Spinning());
    EXPECT_TRUE(QFileInfo::exists(OthersPartial()));
    EXPECT_TRUE(server_.Requests().isEmpty());
    QFile::rename(OthersPartial(), folders_.ModelPath());
    QFile::resize(folders_.ModelPath(), MinimumWhisperModelBytes);
    other.reset();
    ui_.SettleUntil([this] { return !history_.empty(); });
    EXPECT_TRUE(server_.Requests().isEmpty());
    EXPECT_EQ(ModeOf(folders_.ModelPath()), 0644u);
}

// The instance waited for ended without a model: this one removes what it
// left and downloads.
TEST_F(StartupTest, WhenTheOtherInstanceEndsWithoutAModelThisOneDownloads) {
    auto other = DownloadingElsewhere();
    server_.Enqueue(Zeros(MinimumWhisperModelBytes));
    Show();
    ui_.SettleUntil([this] { return Status() == S(StartupWaitingText); });
    other.reset();
    ui_.SettleUntil([this] { return !history_.empty() || !Spinning(); }, 120s);
    EXPECT_THAT(history_, ElementsAre(QStringLiteral("workspace")));
    EXPECT_EQ(server_.Requests().size(), 1);
    EXPECT_EQ(QFileInfo(folders_.ModelPath()).size(), MinimumWhisperModelBytes);
    EXPECT_THAT(Temporaries(), IsEmpty());
    EXPECT_NE(std::find(statuses_.begin(), statuses_.end(), S(StartupDownloadText)), statuses_.end());
}

TEST_F(StartupTest, ALinkedModelIsUsedButItsTargetKeepsItsMode) {
    const QString target = QDir(folders_.FileSystem().PackageDirectory()).filePath(QStringLiteral("my-model.bin"));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(MinimumWhisperModelBytes));
    }
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
    QDir().mkpath(folders_.CacheFolder());
    ASSERT_TRUE(QFile::link(target, folders_.ModelPath()));
    ShowAndWaitUntilDone();
    EXPECT_EQ(ModeOf(target), 0600u);
    EXPECT_THAT(history_, ElementsAre(QStringLiteral("workspace")));
}

TEST_F(LeftStartupTest, APageLeftWhileItWaitsLeavesTheOtherDownloadAlone) {
    auto other = DownloadingElsewhere();
    auto page = ShowWithOwnNavigation();
    ui_.SettleUntil([this] { return Status() == S(StartupWaitingText); });
    Leave(page);
    SettleFor(2 * services::model::ModelDownloadLockPoll);
    other.reset();
    SettleFor(2 * services::model::ModelDownloadLockPoll);
    EXPECT_TRUE(QFileInfo::exists(OthersPartial()));
    EXPECT_TRUE(server_.Requests().isEmpty());
    EXPECT_TRUE(history_.empty());
}

TEST_F(LeftStartupTest, ADownloadStopsAndLeavesNoTemporaryFileFromTheMomentItIsLeft) {
    HttpAnswer stalled = Zeros(MinimumWhisperModelBytes);
    stalled.stallAfterBodyBytes = 1 << 20;
    server_.Enqueue(stalled);
    auto page = ShowWithOwnNavigation();
    test::spinUntil(
        [this] { return Temporaries().size() == 1 && QFileInfo(Temporaries().first()).size() >= (1 << 20); }, 30s);
    // As when the application ends: the event loop may never turn again.
    ui_.Renderer().DisposeComponent(page);
    EXPECT_THAT(Temporaries(), IsEmpty());
    EXPECT_NE(services::model::ModelDownloadLock::TryAcquire(folders_.ModelPath()), nullptr)
        << "another instance may take over at once";
    Leave(page);
    EXPECT_THAT(Temporaries(), IsEmpty());
    EXPECT_FALSE(QFileInfo::exists(folders_.ModelPath()));
}

// The process's end cleans up as the fallback does, on another thread while
// the page never runs again: the partial download is one of the run's files.
TEST_F(StartupTest, TheEndsCleanUpRemovesAPartialDownload) {
    const auto& fileSystem = folders_.FileSystem();
    const auto ledger = std::make_shared<CacheFileLedger>(CacheFileLedgerFolder(fileSystem), fileSystem.CacheDirectory());
    page_.Registrations().AddSingleton<CacheFileLedger>(ledger);
    HttpAnswer stalled = Zeros(MinimumWhisperModelBytes);
    stalled.stallAfterBodyBytes = 1 << 20;
    server_.Enqueue(stalled);
    const auto page = Show();
    test::spinUntil([this] { return Temporaries().size() == 1; }, 30s);
    const QString partial = Temporaries().first();
    std::thread([ledger] { ledger->DeleteTransientFiles(); }).join();
    EXPECT_FALSE(QFileInfo::exists(partial));
}

}  // namespace
}  // namespace quorvel::components::pages
