/*
 * Keeps the update service's latest answer in checkResult_ and turns it into the page's markup. A
 * check starts when the page is initialised and again from a button; while checking_ is set,
 * Render draws only the waiting text. Otherwise RenderResult lays out the page with the texts that
 * the getters derive from checkResult_. The launcher call reports through link_, whose notice is
 * drawn and whose opening flag disables the buttons.
 */
#include "app/startup/updates.h"

#include "app/components/page_routes.h"
#include "app/startup/startup_log.h"
#include "base/error_text.h"
#include "platform/device/app_info.h"
#include "platform/ui/html_builder.h"
#include "update/text_checks.h"

namespace quorvel::components::pages {
namespace {

using platform::TrustedMarkup;
using namespace release_view;
using update::UpdateCheckStatus;

QString S(const char* text) { return QString::fromUtf8(text); }

// The texts of one status; the composed status message is built apart.
struct StatusTexts {
    const char* SidebarTitle;
    const char* SidebarMessage;
    // Null for UpdateAvailable: GetStatusMessage handles that status itself and does not come here
    // for it.
    const char* StatusMessage;
};

// A null result counts as Failed, so the getters can be called before the first check has
// answered. Failed has no case of its own and takes the default, as would a status added later.
StatusTexts TextsFor(const update::UpdateCheckResult* result) {
    switch (result ? result->Status : UpdateCheckStatus::Failed) {
    case UpdateCheckStatus::UpdateAvailable:
        return {"A new version is ready", "A newer Quorvel can be downloaded for this computer.", nullptr};
    case UpdateCheckStatus::UpToDate:
        return {"Quorvel is up to date", "You have the newest version for this computer.",
                "This is the newest version."};
    case UpdateCheckStatus::UnsupportedPlatform:
        return {"No updates for this system", "Quorvel publishes no updates for this platform.",
                "Updates are not offered for this platform."};
    case UpdateCheckStatus::ReleaseNotFound:
        return {"No release found", "The release service knows no release for this channel yet.",
                "No release was found for this platform and channel."};
    default:
        return {"Update check", "The release service could not be asked just now.",
                "No update information is available right now."};
    }
}

// The same words as the default case above, used when an update is reported without its release.
constexpr auto DefaultStatusMessage = "No update information is available right now.";
constexpr auto ComposedStatusTrail = " is ready to download.";

}  // namespace

// The navigation manager is held by reference and must outlive the page; the two services are
// shared.
Updates::Updates(const platform::PageServices& page)
    : navigation_(page.Navigation),
      updateService_(page.Services.GetRequiredService<update::IUpdateService>()),
      launcher_(page.Services.GetRequiredService<platform::Launcher>()) {}

// checking_ starts out true, so a draw that comes before this check begins shows the waiting text
// too.
QCoro::Task<> Updates::OnInitializedAsync() { return CheckAgainAsync(); }

// Replaces checkResult_ only once an answer or a failure is there. Until then the getters still
// speak of the previous result, which Render hides behind checking_. An exception from the service
// becomes a Failed result, so the page has something to draw either way.
QCoro::Task<> Updates::CheckAgainAsync() {
    checking_ = true;
    // A notice from an earlier attempt to open the link belongs to the result about to be
    // replaced.
    link_.Notice.reset();
    StateHasChanged();
    try {
        // True bypasses the cache. The empty token can never be stopped, so this check runs until
        // the service answers or throws.
        checkResult_ = co_await updateService_->CheckForUpdatesAsync(true, {});
    } catch (...) {
        qCWarning(StartupLog).noquote() << "The update check failed:" << DescribeError(std::current_exception());
        auto failed = std::make_shared<update::UpdateCheckResult>();
        failed->Status = UpdateCheckStatus::Failed;
        // No result came back to name the installed version, so it is taken from the application
        // itself.
        failed->InstalledVersion = platform::AppInfo::VersionString();
        failed->Message = S(UpdatesCheckFailedMessage);
        checkResult_ = std::move(failed);
    }
    checking_ = false;
}

QCoro::Task<> Updates::OpenUpdateAsync() {
    // Read before the await, so a result that arrives later does not change which release is
    // opened. It is null without a result.
    const auto release = checkResult_ ? checkResult_->Release : nullptr;
    co_await OpenReleaseLinkAsync(release, launcher_, link_);
}

void Updates::ReturnToApp() { navigation_.NavigateTo(S(WorkspaceRoute)); }

QString Updates::GetHeading() const {
    return checkResult_ && checkResult_->Status == UpdateCheckStatus::UpdateAvailable ? S("An update is available")
                                                                                      : S("Updates");
}

QString Updates::GetSidebarTitle() const { return S(TextsFor(checkResult_.get()).SidebarTitle); }

QString Updates::GetSidebarMessage() const { return S(TextsFor(checkResult_.get()).SidebarMessage); }

// An available update gets a message made from its version: for "2.1.0", VersionPrefix is followed
// by "2.1.0 is ready to download." A release without a version leaves that place empty. The other
// statuses use the table's text.
QString Updates::GetStatusMessage() const {
    if (checkResult_ && checkResult_->Status == UpdateCheckStatus::UpdateAvailable) {
        if (!checkResult_->Release) return S(DefaultStatusMessage);
        return S(VersionPrefix) + checkResult_->Release->Version.value_or(QString()) + S(ComposedStatusTrail);
    }
    return S(TextsFor(checkResult_.get()).StatusMessage);
}

// The suffix of the status box's class: "positive" becomes "status-positive" in RenderResult. An
// unsupported platform or a missing release is neutral, not an error, and so is having no result
// yet.
QString Updates::GetMessageCssClass() const {
    if (!checkResult_) return S("neutral");
    switch (checkResult_->Status) {
    case UpdateCheckStatus::UpdateAvailable:
    case UpdateCheckStatus::UpToDate:
        return S("positive");
    case UpdateCheckStatus::Failed:
        return S("error");
    default:
        return S("neutral");
    }
}

// Takes the first that is not blank: the release's own platform name, then the result's platform
// key, then a fixed text.
QString Updates::GetPlatformName() const {
    if (checkResult_ && checkResult_->Release && !update::IsBlank(checkResult_->Release->PlatformName))
        return *checkResult_->Release->PlatformName;
    if (checkResult_ && !update::IsBlank(checkResult_->PlatformKey)) return *checkResult_->PlatformKey;
    return S("Unknown platform");
}

QString Updates::GetLinkLabel(const update::LatestReleaseResponse& release) { return LinkLabel(release); }

QString Updates::GetChangelog(const update::LatestReleaseResponse& release) { return Changelog(release); }

// Both parts are needed: a release can come with another status, and an available update can lack
// one. RenderResult dereferences the release only behind this test or its own null check.
bool Updates::OffersRelease() const {
    return checkResult_ && checkResult_->Status == UpdateCheckStatus::UpdateAvailable && checkResult_->Release;
}

void Updates::Render(platform::HtmlBuilder& html) {
    if (checking_) {
        html.Markup(TrustedMarkup("<div class=\"updates-checking\" role=\"status\"><h1 tabindex=\"-1\">Updates</h1>"
                                  "<span class=\"spinner\" aria-hidden=\"true\"></span>Checking for updates…</div>"));
        return;
    }
    // With no check running and no result, nothing is drawn.
    if (checkResult_) RenderResult(html);
}

// Needs checkResult_ to be set, which Render makes sure of. Open and Close calls must balance
// across the whole method, including its conditional parts.
void Updates::RenderResult(platform::HtmlBuilder& html) {
    const auto& release = checkResult_->Release;
    html.Open(Container).Attr("class", FrameClass);
    // This label is the id of the h2 below; change the two together.
    html.Open(Panel).Attr("class", PanelClass).Attr(PanelLabelAttribute, "updates-heading");

    html.Open(Sidebar).Attr("class", SidebarClass);
    html.Markup(SidebarMark);
    // A tabindex of -1 lets code move the focus to the heading without making it a stop for the
    // Tab key.
    html.Open("h1").Attr("tabindex", "-1").Text(GetSidebarTitle()).Close();
    html.Markup(TrustedMarkup("<div class=\"updates-sidebar-rule\" aria-hidden=\"true\"></div>"));
    html.Open(Paragraph).Text(GetSidebarMessage()).Close();
    html.Close();

    html.Markup(SidebarGap);
    html.Open(Container).Attr("class", BodyClass);

    html.Open("hgroup").Attr("class", NotesClass);
    html.Markup(TrustedMarkup("<p class=\"updates-lead\">Quorvel updates</p>"));
    html.Open("h2").Attr("id", "updates-heading").Text(GetHeading()).Close();
    html.Markup(Gap);
    html.Open(Paragraph).Text(checkResult_->Message).Close();
    html.Close();

    html.Markup(Gap);
    html.Open(Container).Attr("class", S("updates-status status-") + GetMessageCssClass()).Attr(LiveAttribute, StatusRole)
        .Text(GetStatusMessage())
        .Close();
    html.Markup(Gap);

    html.Open(Container).Attr("class", FactsClass);
    html.Markup(TrustedMarkup("<h3 class=\"release-facts-title\">Version details</h3>"));
    // Drawn for a release under whatever status, unlike the notes and the open button, which also
    // need UpdateAvailable.
    if (release) {
        RenderFact(html, TrustedMarkup("<span class=\"release-label\">Latest version</span>"), NewVersionValue,
                   release->Version.value_or(QString()));
    }
    RenderFact(html, InstalledVersionLabel, PlainValue, checkResult_->InstalledVersion);
    html.Markup(Gap);
    RenderFact(html, PlatformLabel, PlainValue, GetPlatformName());
    html.Close();

    if (OffersRelease())
        RenderNotes(html, TrustedMarkup("<h3 class=\"release-notes-title\">Release notes</h3>"), *release);
    RenderNotice(html, link_.Notice);

    html.Open(Container).Attr("class", ActionsClass);
    if (OffersRelease()) {
        // Disabled while a launcher call is outstanding, so that a second click does not start
        // another.
        html.Open("button").Attr("type", "button").Attr("class", "primary").BoolAttr("disabled", link_.Opening)
            .OnClick([this] { return OpenUpdateAsync(); })
            .Text(OpenButtonCaption(*release, link_.Opening))
            .Close();
    }
    // A new check would replace the result and clear the notice under a launcher call still
    // running, so this button waits for it too.
    html.Open("button").Attr("type", "button").Attr("class", "secondary").Attr("data-action", "check-again")
        .BoolAttr("disabled", link_.Opening)
        .OnClick([this] { return CheckAgainAsync(); })
        .Text("Check again")
        .Close();
    html.Markup(Gap);
    html.Open("button").Attr("type", "button").Attr("class", "secondary").Attr("data-action", "return")
        .BoolAttr("disabled", link_.Opening)
        .OnClick([this] { ReturnToApp(); })
        .Text("Back to Quorvel")
        .Close();
    html.Close();

    // These close the body, the panel and the frame, in that order.
    html.Close();
    html.Close();
    html.Close();
}

}  // namespace quorvel::components::pages
