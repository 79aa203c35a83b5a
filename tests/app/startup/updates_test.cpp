#include "app/startup/updates.h"
#include "open_link_cases.h"
#include "startup_fakes.h"
#include "support/ui/test_page_services.h"
#include "support/ui/test_renderer.h"

#include <gmock/gmock.h>

#include <QCoreApplication>

namespace quorvel::components::pages {
namespace {

using update::UpdateCheckStatus;

QString S(const char* text) { return QString::fromUtf8(text); }

class UpdatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
        page_.Registrations().AddSingleton<update::IUpdateService>(updates_);
        page_.Registrations().AddSingleton<platform::Launcher>(launcher_);
        QObject::connect(&page_.Navigation, &platform::NavigationManager::LocationChanged, &page_.Navigation,
                         [this](const QString& uri) { history_.push_back(page_.Navigation.ToBaseRelativePath(uri)); });
    }

    std::shared_ptr<Updates> Show() {
        auto page = std::make_shared<Updates>(page_.Page());
        ui_.Render(page);
        return page;
    }

    std::shared_ptr<update::UpdateCheckResult> Result(UpdateCheckStatus status, bool release) {
        auto result = test::OfferedUpdate(QStringLiteral("2.0.0"));
        result->Status = status;
        result->Message = QStringLiteral("The service's own words.");
        if (!release) result->Release.reset();
        return result;
    }

    QString Text(const char* selector) const { return ui_.Find(QString::fromLatin1(selector)).Text(); }
    // The paragraph under the heading; the sidebar's comes first.
    QString ServiceMessage() const { return ui_.FindAll(QStringLiteral("p")).at(1).Text(); }
    bool Checking() const { return ui_.Markup().contains(QStringLiteral("updates-checking")); }
    bool Shows(const char* selector) const { return ui_.TryFind(QString::fromLatin1(selector)).has_value(); }

    std::shared_ptr<test::FakeUpdateService> updates_ = std::make_shared<test::FakeUpdateService>();
    std::shared_ptr<test::FakeLauncher> launcher_ = std::make_shared<test::FakeLauncher>();
    test::TestPageServices page_;
    test::TestRenderer ui_;
    std::vector<QString> history_;
};

TEST_F(UpdatesTest, EveryStatusHasItsTextsAndClass) {
    struct Case {
        const char* name;
        UpdateCheckStatus status;
        bool release;
        const char* heading;
        const char* title;
        const char* message;
        const char* cssClass;
        bool latestRow;
        bool offer;  // release notes and the open button
    };
    const Case cases[] = {
        {"Available", UpdateCheckStatus::UpdateAvailable, true, "An update is available", "A new version is ready",
         "Version 2.0.0 is ready to download.", "positive", true, true},
        {"AvailableWithoutRelease", UpdateCheckStatus::UpdateAvailable, false, "An update is available",
         "A new version is ready", "No update information is available right now.", "positive", false, false},
        {"UpToDateWithRelease", UpdateCheckStatus::UpToDate, true, "Updates", "Quorvel is up to date",
         "This is the newest version.", "positive", true, false},
        {"Unsupported", UpdateCheckStatus::UnsupportedPlatform, false, "Updates", "No updates for this system",
         "Updates are not offered for this platform.", "neutral", false, false},
        {"NotFound", UpdateCheckStatus::ReleaseNotFound, false, "Updates", "No release found",
         "No release was found for this platform and channel.", "neutral", false, false},
        {"TemporarilyUnavailable", UpdateCheckStatus::TemporarilyUnavailable, false, "Updates", "Update check",
         "No update information is available right now.", "neutral", false, false},
        {"Failed", UpdateCheckStatus::Failed, false, "Updates", "Update check",
         "No update information is available right now.", "error", false, false},
        {"UnknownValue", static_cast<UpdateCheckStatus>(42), false, "Updates", "Update check",
         "No update information is available right now.", "neutral", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = Result(c.status, c.release);
        result->RetryAfterUtc = QDateTime(QDate(2031, 2, 3), QTime(4, 5, 6), Qt::UTC);
        updates_->Result = result;
        Show();
        EXPECT_EQ(Text("h2#updates-heading"), S(c.heading));
        EXPECT_EQ(Text("h1"), S(c.title));
        EXPECT_EQ(ServiceMessage(), QStringLiteral("The service's own words."));
        const auto status = ui_.Find(QStringLiteral("div.updates-status[role=status]"));
        EXPECT_EQ(status.Text(), S(c.message));
        EXPECT_EQ(status.Attribute(QStringLiteral("class")), QStringLiteral("updates-status status-") + c.cssClass);
        EXPECT_EQ(Shows("strong.release-value"), c.latestRow);
        EXPECT_EQ(Shows("div.release-notes"), c.offer);
        EXPECT_EQ(Shows("button.primary"), c.offer);
        EXPECT_TRUE(Shows("button[data-action=check-again]"));
        EXPECT_TRUE(Shows("button[data-action=return]"));
        EXPECT_FALSE(ui_.Markup().contains(QStringLiteral("2031")));
    }
    EXPECT_EQ(updates_->Calls, std::vector<bool>(std::size(cases), true)) << "every check bypasses the cache";
}

TEST_F(UpdatesTest, ChecksFirstThenShowsTheResult) {
    updates_->Answer.Set();
    Show();
    EXPECT_TRUE(Checking());
    EXPECT_FALSE(Shows("section.release-panel"));
    updates_->Answer.Release();
    ui_.SettleUntil([this] { return Shows("section.release-panel"); });
    EXPECT_FALSE(Checking());
}

TEST_F(UpdatesTest, AFailingCheckShowsTheFailedViewWithTheInstalledVersion) {
    updates_->Error = std::make_exception_ptr(std::runtime_error("boom"));
    Show();
    EXPECT_EQ(Text("h2#updates-heading"), QStringLiteral("Updates"));
    EXPECT_EQ(ServiceMessage(), S(UpdatesCheckFailedMessage));
    EXPECT_TRUE(ui_.Find(QStringLiteral("div.updates-status")).HasClass(QStringLiteral("status-error")));
    const auto values = ui_.FindAll(QStringLiteral(".release-value"));
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].Text(), QStringLiteral("1.0.0"));
    EXPECT_EQ(values[1].Text(), QStringLiteral("Unknown platform"));
    EXPECT_FALSE(Shows("button.primary"));
    EXPECT_FALSE(ui_.Markup().contains(QStringLiteral("boom")));
}

TEST_F(UpdatesTest, ThePlatformFallsBackToTheKeyNotToTheReleasePlatform) {
    auto result = Result(UpdateCheckStatus::UpdateAvailable, true);
    auto release = std::make_shared<update::LatestReleaseResponse>(*result->Release);
    release->PlatformName = QStringLiteral("  ");
    release->Platform = QStringLiteral("release-platform");
    release->LinkLabel = QStringLiteral(" ");
    release->Changelog = QStringLiteral("<i>notes</i>");
    result->Release = release;
    result->PlatformKey = QStringLiteral("linux-key");
    updates_->Result = result;
    Show();
    EXPECT_EQ(ui_.FindAll(QStringLiteral(".release-value")).back().Text(), QStringLiteral("linux-key"));
    EXPECT_EQ(Text("button.primary"), S(DefaultLinkLabel));
    EXPECT_EQ(Text("div.release-notes-text"), QStringLiteral("<i>notes</i>"));
    EXPECT_FALSE(Shows("i"));
}

TEST_F(UpdatesTest, TheOpenButtonAndItsNotices) {
    for (const auto& c : test::OpenLinkCases()) {
        SCOPED_TRACE(c.name);
        auto result = Result(UpdateCheckStatus::UpdateAvailable, true);
        test::Arrange(c, *result, *launcher_);
        updates_->Result = result;
        Show();
        ui_.Click(ui_.Find(QStringLiteral("button.primary")));
        test::ExpectOutcome(c, *launcher_, ui_);
        for (const auto& button : ui_.FindAll(QStringLiteral("button")))
            EXPECT_FALSE(button.Has(QStringLiteral("disabled")));
    }
}

TEST_F(UpdatesTest, WhileOpeningEveryButtonIsDisabled) {
    updates_->Result = Result(UpdateCheckStatus::UpdateAvailable, true);
    launcher_->Answer.Set();
    Show();
    ui_.Click(ui_.Find(QStringLiteral("button.primary")));
    EXPECT_EQ(Text("button.primary"), S(OpeningLinkCaption));
    for (const auto& button : ui_.FindAll(QStringLiteral("button"))) EXPECT_TRUE(button.Has(QStringLiteral("disabled")));
    launcher_->Answer.Release();
    ui_.SettleUntil([this] { return !ui_.Find(QStringLiteral("button.primary")).Has(QStringLiteral("disabled")); });
}

TEST_F(UpdatesTest, CheckingAgainRemovesTheNoticeAndShowsTheNewResult) {
    auto result = Result(UpdateCheckStatus::UpdateAvailable, true);
    auto release = std::make_shared<update::LatestReleaseResponse>(*result->Release);
    release->DownloadUrl = QStringLiteral("relative");
    result->Release = release;
    updates_->Result = result;
    Show();
    ui_.Click(ui_.Find(QStringLiteral("button.primary")));
    ASSERT_TRUE(Shows("div.release-notice"));
    updates_->Result = Result(UpdateCheckStatus::UpToDate, false);
    ui_.Click(ui_.Find(QStringLiteral("button[data-action=check-again]")));
    EXPECT_FALSE(Shows("div.release-notice"));
    EXPECT_EQ(Text("h1"), QStringLiteral("Quorvel is up to date"));
    EXPECT_EQ(updates_->Calls, (std::vector<bool>{true, true}));
}

TEST_F(UpdatesTest, ReturnGoesToTheWorkspace) {
    Show();
    ui_.Click(ui_.Find(QStringLiteral("button[data-action=return]")));
    EXPECT_EQ(history_, std::vector<QString>{QStringLiteral("workspace")});
}

TEST_F(UpdatesTest, ACheckEndingAfterThePageWasLeftIsHarmless) {
    updates_->Answer.Set();
    auto navigation = std::make_unique<platform::NavigationManager>();
    platform::PageServices services{page_.Page().Services, *navigation, page_.Js};
    auto page = std::make_shared<Updates>(services);
    ui_.Render(page);
    ui_.Renderer().DisposeComponent(page);
    navigation.reset();
    updates_->Answer.Release();
    ui_.Settle();
    EXPECT_EQ(updates_->Calls.size(), 1u);
}

}  // namespace
}  // namespace quorvel::components::pages
