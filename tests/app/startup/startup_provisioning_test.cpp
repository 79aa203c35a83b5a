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

// Without a length there is no percentage: the megabytes received show
// instead, and the model is kept because it loads.
TEST_F(StartupTest, WithoutFolderOrLengthTheBytesReceivedShow) {
    ASSERT_FALSE(QFileInfo::exists(folders_.CacheFolder()));
    server_.Enqueue(Zeros(MinimumWhisperModelBytes, HttpAnswer::Framing::Chunked));
    ShowAndWaitUntilDone();
    EXPECT_EQ(QFileInfo(folders_.ModelPath()).size(), MinimumWhisperModelBytes);
    EXPECT_THAT(history_, ElementsAre(QStringLiteral("workspace")));
    EXPECT_NE(std::find(statuses_.begin(), statuses_.end(), QStringLiteral("Downloading the speech model: 1 MB received")),
              statuses_.end());
    EXPECT_EQ(statuses_.back(), QStringLiteral("Downloading the speech model: 450 MB received"));
    EXPECT_LE(statuses_.size(), 460u);
    EXPECT_TRUE(ui_.Markup().contains(QStringLiteral("startup-hint")));
    // Checked once before it took the model's name, and loaded once.
    EXPECT_EQ(engine_->LoadedPaths().size(), 2u);
}

// A body without a length that ends early, cleanly, but above the minimum:
// what arrived does not load, so it never becomes the model.
TEST_F(StartupTest, WithoutLengthABodyThatDoesNotLoadNeverTakesTheModelsName) {
    constexpr qint64 complete = MinimumWhisperModelBytes + 50'000'000;
    engine_->rejects = [](const std::string& path) { return QFileInfo(QString::fromStdString(path)).size() != complete; };
    server_.Enqueue(Zeros(complete * 95 / 100, HttpAnswer::Framing::Chunked));
    ShowAndWaitUntilDone();
    EXPECT_EQ(Status(), S(StartupErrorPrefix) + QStringLiteral("The model server sent no length, and what arrived is "
                                                                "not a speech model that loads: the download may have "
                                                                "broken off early."));
    EXPECT_FALSE(QFileInfo::exists(folders_.ModelPath()));
    EXPECT_THAT(Temporaries(), IsEmpty());
    EXPECT_TRUE(history_.empty());
}

// A damaged model in place: moved aside, not removed, and replaced by one
// download, with the page saying why meanwhile.
TEST_F(StartupTest, AModelThatCannotBeLoadedIsMovedAsideAndDownloadedAgain) {
    PlaceUnloadableModel(MinimumWhisperModelBytes + 5);
    server_.Enqueue(Zeros(MinimumWhisperModelBytes));
    ShowAndWaitUntilDone();
    EXPECT_THAT(history_, ElementsAre(QStringLiteral("workspace")));
    EXPECT_EQ(server_.Requests().size(), 1);
    EXPECT_EQ(QFileInfo(folders_.ModelPath()).size(), MinimumWhisperModelBytes);
    const QString aside = folders_.ModelPath() + QStringLiteral(".unusable");
    EXPECT_EQ(QFileInfo(aside).size(), MinimumWhisperModelBytes + 5);
    EXPECT_THAT(reasons_, ElementsAre(QStringLiteral("The speech model in place could not be loaded, so it is "
                                                     "downloaded again. The old file is kept as ") + aside + "."));
    EXPECT_EQ(engine_->LoadedPaths().size(), 2u);
    EXPECT_FALSE(ui_.Markup().contains(QStringLiteral("startup-reason"))) << "the reason goes with the download";
}

// The application's own download that does not load is removed, downloaded
// once more, and removed again: the start stops there and says so.
TEST_F(StartupTest, ADownloadThatCannotBeLoadedIsRemovedAndDownloadedOnceMore) {
    engine_->rejects = [](const std::string&) { return true; };
    server_.Enqueue(Zeros(MinimumWhisperModelBytes));
    server_.Enqueue(Zeros(MinimumWhisperModelBytes));
    ShowAndWaitUntilDone();
    EXPECT_EQ(server_.Requests().size(), 2);
    EXPECT_THAT(reasons_, ElementsAre(QStringLiteral("The speech model just downloaded could not be loaded, so it "
                                                     "is downloaded again.")));
    EXPECT_EQ(Status(), S(StartupErrorPrefix) + QStringLiteral("The speech model downloaded again could not be "
                                                                "loaded either; the model server may not be sending "
                                                                "a speech model."));
    EXPECT_FALSE(Spinning());
    EXPECT_FALSE(QFileInfo::exists(folders_.ModelPath()));
    EXPECT_FALSE(QFileInfo::exists(folders_.ModelPath() + QStringLiteral(".unusable")));
    EXPECT_TRUE(history_.empty());
}

// The user's own model behind a link is never touched: the page names it
// and says what to do.
TEST_F(StartupTest, ALinkedModelThatCannotBeLoadedIsLeftAsItIsWithWhatToDo) {
    const QString target = QDir(folders_.FileSystem().PackageDirectory()).filePath(QStringLiteral("my-model.bin"));
    test::AppFolders::WriteFile(target, UnloadableMark);
    ASSERT_TRUE(QFile::resize(target, MinimumWhisperModelBytes));
    QDir().mkpath(folders_.CacheFolder());
    ASSERT_TRUE(QFile::link(target, folders_.ModelPath()));
    ShowAndWaitUntilDone();
    EXPECT_EQ(Status(), S(StartupErrorPrefix) + QStringLiteral("The speech model ") + folders_.ModelPath() +
                            QStringLiteral(" could not be loaded; it may be damaged or of another kind. It is a link "
                                           "to ") +
                            target +
                            QStringLiteral(", which Quorvel leaves as it is: replace that file with a working model, "
                                           "or remove the link so that Quorvel downloads the model, and start "
                                           "Quorvel again."));
    EXPECT_TRUE(QFileInfo(folders_.ModelPath()).isSymLink());
    EXPECT_EQ(QFileInfo(target).size(), MinimumWhisperModelBytes);
    EXPECT_TRUE(server_.Requests().isEmpty());
    EXPECT_TRUE(history_.empty());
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
    ui_.SettleUntil([this] { return Waiting(); });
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
    ui_.SettleUntil([this] { return Waiting(); });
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

// The other instance is stopped with its lock held: its file stops growing,
// and after the stall time the page says so and how to go on, still waiting
// until the window is closed.
TEST_F(LeftStartupTest, AWaitForADownloadThatStopsGrowingSaysItHasStalled) {
    page_.Registrations().AddSingleton<ModelSource>(std::make_shared<ModelSource>(
        ModelSource{server_.BaseUrl().resolved(QUrl(QStringLiteral("model"))), 1500ms}));
    auto other = DownloadingElsewhere();
    auto page = ShowWithOwnNavigation();
    ui_.SettleUntil([this] { return Waiting(); });
    EXPECT_EQ(Status(), S(StartupWaitingProgressTextBefore) + QStringLiteral("0 MB received"));
    ASSERT_TRUE(QFile::resize(OthersPartial(), 3'500'000));
    ui_.SettleUntil([this] { return Status().endsWith(QStringLiteral(": 3 MB received")); });
    ui_.SettleUntil([this] { return Status() == S(StartupWaitStalledText); }, 10s);
    EXPECT_TRUE(Spinning());
    SettleFor(2 * services::model::ModelDownloadLockPoll);
    EXPECT_EQ(Status(), S(StartupWaitStalledText));
    EXPECT_TRUE(QFileInfo::exists(OthersPartial()));
    EXPECT_TRUE(server_.Requests().isEmpty());
    // The window closes while it waits.
    Leave(page);
    SettleFor(2 * services::model::ModelDownloadLockPoll);
}

TEST_F(LeftStartupTest, APageLeftWhileItWaitsLeavesTheOtherDownloadAlone) {
    auto other = DownloadingElsewhere();
    auto page = ShowWithOwnNavigation();
    ui_.SettleUntil([this] { return Waiting(); });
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
    // Left, so that the download's steps end before the test does.
    Leave(page);
}

}  // namespace
}  // namespace quorvel::components::pages
