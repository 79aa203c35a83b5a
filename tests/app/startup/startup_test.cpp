#include "app/components/page_routes.h"
#include "app/startup/model_download.h"
#include "app/startup/startup.h"
#include "open_link_cases.h"
#include "platform/ui/frame_shown.h"
#include "startup_fakes.h"
#include "support/app_folders.h"
#include "support/event_loop.h"
#include "support/http_server.h"
#include "support/ui/test_page_services.h"
#include "support/ui/test_renderer.h"

#include <gmock/gmock.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace quorvel::components::pages {
namespace {

using namespace std::chrono_literals;
using services::model::MinimumWhisperModelBytes;
using services::model::ModelSource;
using test::HttpAnswer;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

QString S(const char* text) { return QString::fromUtf8(text); }

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& services = page_.Registrations();
        services.AddSingleton<update::IUpdateService>(updates_);
        services.AddSingleton<platform::Launcher>(launcher_);
        services.AddSingleton<platform::FileSystem>(std::make_shared<platform::FileSystem>(folders_.FileSystem()));
        services.AddSingleton<ModelSource>(
            std::make_shared<ModelSource>(ModelSource{server_.BaseUrl().resolved(QUrl(QStringLiteral("model")))}));
        QObject::connect(&page_.Navigation, &platform::NavigationManager::LocationChanged, &page_.Navigation,
                         [this](const QString& uri) { history_.push_back(page_.Navigation.ToBaseRelativePath(uri)); });
        QObject::connect(&ui_.Renderer(), &platform::Renderer::Rendered, &ui_.Renderer(), [this] {
            if (const auto status = ui_.TryFind(QStringLiteral("div.startup-status[role=status]")))
                if (statuses_.empty() || statuses_.back() != status->Text()) statuses_.push_back(status->Text());
        });
    }

    std::shared_ptr<Startup> Show() {
        auto page = std::make_shared<Startup>(page_.Page());
        ui_.Render(page);
        return page;
    }

    void ShowAndWaitUntilDone() {
        Show();
        ui_.SettleUntil([this] { return !history_.empty() || PanelShown() || !Spinning(); }, 120s);
    }

    // A model file of `size` bytes that takes no disk space.
    void PlaceModel(qint64 size, QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner) {
        QDir().mkpath(folders_.CacheFolder());
        QFile file(folders_.ModelPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
        file.close();
        ASSERT_TRUE(file.setPermissions(permissions));
    }

    static HttpAnswer Zeros(qint64 size, HttpAnswer::Framing framing = HttpAnswer::Framing::ContentLength) {
        HttpAnswer answer;
        answer.zeroBodyBytes = size;
        answer.framing = framing;
        return answer;
    }

    static mode_t ModeOf(const QString& path) {
        struct stat status {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
        return status.st_mode & 07777;
    }

    bool Spinning() const {
        const auto status = ui_.TryFind(QStringLiteral("div.startup-status"));
        return status && status->Html().contains(QStringLiteral("class=\"spinner\""));
    }
    QString Status() const { return ui_.Find(QStringLiteral("div.startup-status")).Text(); }
    bool PanelShown() const { return ui_.TryFind(QStringLiteral("section.release-panel")).has_value(); }
    QString Temporary() const { return folders_.ModelPath() + QString::fromLatin1(services::model::TemporaryDownloadSuffix); }

    test::AppFolders folders_;
    test::HttpServer server_;
    std::shared_ptr<test::FakeUpdateService> updates_ = std::make_shared<test::FakeUpdateService>();
    std::shared_ptr<test::FakeLauncher> launcher_ = std::make_shared<test::FakeLauncher>();
    test::TestPageServices page_;
    test::TestRenderer ui_;
    std::vector<QString> history_;
    std::vector<QString> statuses_;
};

TEST_F(StartupTest, OnlyAnOfferedReleaseStopsTheGate) {
    struct Case {
        const char* name;
        std::function<void(test::FakeUpdateService&)> answer;
        bool stops;
    };
    const auto withStatus = [](update::UpdateCheckStatus status, bool release) {
        return [status, release](test::FakeUpdateService& service) {
            auto result = test::OfferedUpdate();
            result->Status = status;
            if (!release) result->Release.reset();
            service.Result = result;
        };
    };
    const Case cases[] = {
        {"CheckThrows",
         [](test::FakeUpdateService& s) { s.Error = std::make_exception_ptr(std::runtime_error("offline")); }, false},
        {"UpToDateWithARelease", withStatus(update::UpdateCheckStatus::UpToDate, true), false},
        {"AvailableWithoutARelease", withStatus(update::UpdateCheckStatus::UpdateAvailable, false), false},
        {"Failed", withStatus(update::UpdateCheckStatus::Failed, false), false},
        {"TemporarilyUnavailable", withStatus(update::UpdateCheckStatus::TemporarilyUnavailable, false), false},
        {"AvailableWithARelease", withStatus(update::UpdateCheckStatus::UpdateAvailable, true), true},
    };
    PlaceModel(MinimumWhisperModelBytes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        history_.clear();
        updates_->Calls.clear();
        updates_->Error = nullptr;
        c.answer(*updates_);
        ShowAndWaitUntilDone();
        EXPECT_EQ(updates_->Calls, std::vector<bool>{false}) << "the cached result may answer";
        EXPECT_EQ(PanelShown(), c.stops);
        EXPECT_EQ(history_, c.stops ? std::vector<QString>{} : std::vector<QString>{QStringLiteral("workspace")});
        EXPECT_FALSE(ui_.Markup().contains(QStringLiteral("offline")));
    }
}

TEST_F(StartupTest, ChecksWithTheSpinnerAndTheInitialText) {
    updates_->Answer.Set();
    Show();
    EXPECT_EQ(Status(), S(StartupInitialStatusText));
    EXPECT_TRUE(Spinning());
    EXPECT_FALSE(PanelShown());
    PlaceModel(MinimumWhisperModelBytes);
    updates_->Answer.Release();
    ui_.SettleUntil([this] { return !history_.empty(); });
}

TEST_F(StartupTest, ThePanelShowsTheReleaseWithItsFallbacksAsText) {
    auto offer = test::OfferedUpdate(QStringLiteral("2.1.0"));
    auto release = std::make_shared<update::LatestReleaseResponse>(*offer->Release);
    release->LinkLabel = QStringLiteral("   ");
    release->PlatformName = QStringLiteral(" ");
    release->Changelog = QStringLiteral("<script>alert(1)</script>");
    offer->Release = release;
    updates_->Result = offer;
    Show();
    EXPECT_EQ(ui_.Find(QStringLiteral("p.release-headline")).Text(),
              QStringLiteral("Version 2.1.0 is available for linux-x64."));
    const auto values = ui_.FindAll(QStringLiteral(".release-value"));
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].Tag(), QStringLiteral("strong"));
    EXPECT_EQ(values[0].Text(), QStringLiteral("2.1.0"));
    EXPECT_EQ(values[1].Text(), QStringLiteral("1.0.0"));
    EXPECT_EQ(values[2].Text(), QStringLiteral("linux-x64"));
    EXPECT_EQ(ui_.Find(QStringLiteral("div.release-notes-text")).Text(), QStringLiteral("<script>alert(1)</script>"));
    EXPECT_FALSE(ui_.TryFind(QStringLiteral("script")).has_value());
    EXPECT_EQ(ui_.Find(QStringLiteral("button.primary")).Text(), S(DefaultLinkLabel));
    EXPECT_EQ(ui_.Find(QStringLiteral("button.secondary")).Text(), QStringLiteral("Continue without updating"));
    EXPECT_FALSE(ui_.TryFind(QStringLiteral("div.release-notice")).has_value());
}

TEST_F(StartupTest, BlankReleaseNotesShowTheDefault) {
    auto offer = test::OfferedUpdate();
    auto release = std::make_shared<update::LatestReleaseResponse>(*offer->Release);
    release->Changelog = QStringLiteral("\t");
    offer->Release = release;
    updates_->Result = offer;
    Show();
    EXPECT_EQ(ui_.Find(QStringLiteral("div.release-notes-text")).Text(), S(DefaultChangelogText));
}

TEST_F(StartupTest, TheOpenButtonUsesTheLauncherAndKeepsThePanel) {
    for (const auto& c : test::OpenLinkCases()) {
        SCOPED_TRACE(c.name);
        auto offer = test::OfferedUpdate();
        test::Arrange(c, *offer, *launcher_);
        updates_->Result = offer;
        Show();
        ui_.Click(ui_.Find(QStringLiteral("button.primary")));
        test::ExpectOutcome(c, *launcher_, ui_);
        EXPECT_TRUE(PanelShown());
        EXPECT_FALSE(ui_.Find(QStringLiteral("button.primary")).Has(QStringLiteral("disabled")));
        EXPECT_FALSE(ui_.Find(QStringLiteral("button.secondary")).Has(QStringLiteral("disabled")));
        EXPECT_EQ(ui_.Find(QStringLiteral("button.primary")).Text(), offer->Release->LinkLabel.value());
    }
    EXPECT_TRUE(history_.empty());
}

TEST_F(StartupTest, WhileOpeningBothButtonsAreDisabled) {
    updates_->Result = test::OfferedUpdate();
    launcher_->Answer.Set();
    Show();
    ui_.Click(ui_.Find(QStringLiteral("button.primary")));
    EXPECT_EQ(ui_.Find(QStringLiteral("button.primary")).Text(), S(OpeningLinkCaption));
    EXPECT_TRUE(ui_.Find(QStringLiteral("button.primary")).Has(QStringLiteral("disabled")));
    EXPECT_TRUE(ui_.Find(QStringLiteral("button.secondary")).Has(QStringLiteral("disabled")));
    launcher_->Answer.Release();
    ui_.SettleUntil([this] { return !ui_.Find(QStringLiteral("button.primary")).Has(QStringLiteral("disabled")); });
}

TEST_F(StartupTest, ContinuingAfterAnOfferProvisionsAndOpensTheWorkspace) {
    updates_->Result = test::OfferedUpdate();
    PlaceModel(MinimumWhisperModelBytes);
    Show();
    ui_.Click(ui_.Find(QStringLiteral("button.secondary")));
    ui_.SettleUntil([this] { return !history_.empty(); });
    EXPECT_THAT(history_, ElementsAre(QStringLiteral("workspace")));
    EXPECT_FALSE(PanelShown());
}

TEST_F(StartupTest, AFailedProvisioningAfterAnOfferStaysWithoutThePanel) {
    updates_->Result = test::OfferedUpdate();
    server_.Enqueue(HttpAnswer::Status(404));
    Show();
    ui_.Click(ui_.Find(QStringLiteral("button.secondary")));
    ui_.SettleUntil([this] { return Status().startsWith(S(StartupErrorPrefix)); }, 30s);
    EXPECT_FALSE(PanelShown());
    EXPECT_FALSE(Spinning());
    EXPECT_TRUE(history_.empty());
}

TEST_F(StartupTest, AModelOfExactlyTheMinimumIsKeptAndMadeReadable) {
    PlaceModel(MinimumWhisperModelBytes, QFile::ReadOwner);
    ShowAndWaitUntilDone();
    EXPECT_TRUE(server_.Requests().isEmpty());
    EXPECT_EQ(ModeOf(folders_.ModelPath()), 0644u);
    EXPECT_THAT(history_, ElementsAre(QStringLiteral("workspace")));
    EXPECT_EQ(Startup::CacheFolder, folders_.CacheFolder());
    EXPECT_EQ(Startup::WhisperModelPath, folders_.ModelPath());
}

// The workspace loads the model on the main thread as it opens: until then
// the window shows this page, so the page waits until it is on screen.
TEST_F(StartupTest, TheWorkspaceOpensOnlyOnceThePageIsOnScreen) {
    const auto frame = QString::fromLatin1(platform::AfterNextFrameFunction);
    page_.Js.Hold(frame);
    PlaceModel(MinimumWhisperModelBytes);
    Show();
    ui_.SettleUntil([&] { return !page_.Js.CallsTo(frame).empty(); });
    EXPECT_TRUE(history_.empty());
    EXPECT_EQ(Status(), S(StartupStartingText));
    EXPECT_TRUE(Spinning());
    page_.Js.Release(frame);
    ui_.SettleUntil([this] { return !history_.empty(); });
    EXPECT_THAT(history_, ElementsAre(QStringLiteral("workspace")));
}

TEST_F(StartupTest, APageThatCannotTellWhetherItIsOnScreenStillOpensTheWorkspace) {
    page_.Js.SetError(QString::fromLatin1(platform::AfterNextFrameFunction), QStringLiteral("The page was reloaded."));
    PlaceModel(MinimumWhisperModelBytes);
    ShowAndWaitUntilDone();
    EXPECT_THAT(history_, ElementsAre(QStringLiteral("workspace")));
}

TEST_F(StartupTest, AModelOneByteShortIsDownloadedAgainWithProgress) {
    PlaceModel(MinimumWhisperModelBytes - 1);
    server_.Enqueue(Zeros(MinimumWhisperModelBytes));
    ShowAndWaitUntilDone();
    ASSERT_EQ(server_.Requests().size(), 1);
    EXPECT_EQ(server_.Requests().first().target, "/model");
    EXPECT_EQ(QFileInfo(folders_.ModelPath()).size(), MinimumWhisperModelBytes);
    EXPECT_EQ(ModeOf(folders_.ModelPath()), 0644u);
    EXPECT_FALSE(QFileInfo::exists(Temporary()));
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
    EXPECT_FALSE(QFileInfo::exists(Temporary()));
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
    EXPECT_FALSE(QFileInfo::exists(Temporary()));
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

// The window's navigation dies with the window; a page left while its check,
// launcher call or download is outstanding must not reach it afterwards.
class LeftStartupTest : public StartupTest {
protected:
    std::shared_ptr<Startup> ShowWithOwnNavigation() {
        navigation_ = std::make_unique<platform::NavigationManager>();
        services_ = std::make_unique<platform::PageServices>(
            platform::PageServices{page_.Page().Services, *navigation_, page_.Js});
        auto page = std::make_shared<Startup>(*services_);
        ui_.Render(page);
        return page;
    }

    void Leave(const std::shared_ptr<Startup>& page) {
        ui_.Renderer().DisposeComponent(page);
        ui_.Settle();
        navigation_.reset();
    }

    std::unique_ptr<platform::NavigationManager> navigation_;
    std::unique_ptr<platform::PageServices> services_;
};

TEST_F(LeftStartupTest, ACheckEndingAfterwardsProvisionsNothing) {
    updates_->Answer.Set();
    auto page = ShowWithOwnNavigation();
    Leave(page);
    updates_->Answer.Release();
    ui_.Settle();
    EXPECT_FALSE(QFileInfo::exists(folders_.CacheFolder()));
    EXPECT_TRUE(server_.Requests().isEmpty());
}

TEST_F(LeftStartupTest, ALauncherAnsweringAfterwardsIsHarmless) {
    updates_->Result = test::OfferedUpdate();
    launcher_->Answer.Set();
    auto page = ShowWithOwnNavigation();
    ui_.Click(ui_.Find(QStringLiteral("button.primary")));
    Leave(page);
    launcher_->Answer.Release();
    ui_.Settle();
    EXPECT_EQ(launcher_->Opened.size(), 1u);
}

TEST_F(LeftStartupTest, APageLeftWhileItWaitsForTheScreenOpensNothing) {
    const auto frame = QString::fromLatin1(platform::AfterNextFrameFunction);
    page_.Js.Hold(frame);
    PlaceModel(MinimumWhisperModelBytes);
    auto page = ShowWithOwnNavigation();
    ui_.SettleUntil([&] { return !page_.Js.CallsTo(frame).empty(); });
    Leave(page);
    page_.Js.Release(frame);
    // The page's wait for the screen goes on for a moment after the answer:
    // the test ends only once it is over.
    const auto released = std::chrono::steady_clock::now();
    ui_.SettleUntil([&] { return std::chrono::steady_clock::now() - released > 4 * platform::FrameToWidgetTime; });
    EXPECT_TRUE(history_.empty());
}

TEST_F(LeftStartupTest, ADownloadStopsAndLeavesNoTemporaryFileFromTheMomentItIsLeft) {
    HttpAnswer stalled = Zeros(MinimumWhisperModelBytes);
    stalled.stallAfterBodyBytes = 1 << 20;
    server_.Enqueue(stalled);
    auto page = ShowWithOwnNavigation();
    test::spinUntil([this] { return QFileInfo(Temporary()).size() >= (1 << 20); }, 30s);
    // As when the application ends: the event loop may never turn again.
    ui_.Renderer().DisposeComponent(page);
    EXPECT_FALSE(QFileInfo::exists(Temporary()));
    Leave(page);
    EXPECT_FALSE(QFileInfo::exists(Temporary()));
    EXPECT_FALSE(QFileInfo::exists(folders_.ModelPath()));
}

}  // namespace
}  // namespace quorvel::components::pages
