// The start-up page's update gate, its release panel and its hand-over to
// the workspace.
#include "app/components/page_routes.h"
#include "open_link_cases.h"
#include "platform/ui/frame_shown.h"
#include "startup_page_fixture.h"
#include "support/event_loop.h"

#include <gmock/gmock.h>

#include <QFile>
#include <QFileInfo>

namespace quorvel::components::pages {
namespace {

using namespace std::chrono_literals;
using services::model::MinimumWhisperModelBytes;
using test::HttpAnswer;
using ::testing::ElementsAre;

QString S(const char* text) { return QString::fromUtf8(text); }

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

}  // namespace
}  // namespace quorvel::components::pages
