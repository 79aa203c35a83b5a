/*
 * Drives the start-up page from the update check to the point where start-up continues, and
 * renders it. Initialisation either stops at the update panel, where the user picks a button, or
 * goes straight on to ContinueStartupAsync. Render picks the panel or the busy view from
 * updateResult_, while the flags and texts change only what stands inside them. For a wait until
 * the page is visible, ShowOnScreenAsync leaves a reply in onScreen_ that OnAfterRenderAsync or
 * DisposeAsync completes.
 */
#include "app/startup/startup.h"

#include "app/components/startup_layout.h"
#include "app/startup/startup_log.h"
#include "base/error_text.h"
#include "platform/ui/frame_shown.h"
#include "platform/ui/html_builder.h"
#include "update/text_checks.h"

#include <utility>

namespace quorvel::components::pages {
namespace {

using platform::TrustedMarkup;
using namespace release_view;

QString S(const char* text) { return QString::fromUtf8(text); }

}  // namespace

// The ledger is the one service asked for with GetService, so code that uses ledger_ must allow
// for none. The page keeps references to the provider, navigation and script runtime, which must
// outlive it.
Startup::Startup(const platform::PageServices& page)
    : services_(page.Services),
      navigation_(page.Navigation),
      js_(page.Js),
      updateService_(page.Services.GetRequiredService<update::IUpdateService>()),
      launcher_(page.Services.GetRequiredService<platform::Launcher>()),
      fileSystem_(page.Services.GetRequiredService<platform::FileSystem>()),
      modelSource_(page.Services.GetRequiredService<services::model::ModelSource>()),
      speechEngine_(page.Services.GetRequiredService<SpeechEngine>()),
      ledger_(page.Services.GetService<CacheFileLedger>()) {}

std::optional<std::type_index> Startup::LayoutType() const { return typeid(layout::StartupLayout); }

QCoro::Task<> Startup::OnInitializedAsync() {
    try {
        const auto result = co_await updateService_->CheckForUpdatesAsync(false, {});
        // An available update without a release falls through to a normal start, as the panel has
        // nothing to show without one.
        if (result && result->Status == update::UpdateCheckStatus::UpdateAvailable && result->Release) {
            updateResult_ = result;
            busy_ = false;
            co_return;
        }
    } catch (...) {
        // A failed check must not keep anyone from transcribing.
        qCInfo(StartupLog).noquote() << "The update check failed; starting anyway:"
                                     << DescribeError(std::current_exception());
    }
    // The page may have been closed during the check, so this stands between the wait and anything
    // that goes on with start-up.
    if (IsDisposed()) co_return;
    co_await ContinueStartupAsync();
}

QCoro::Task<> Startup::OnAfterRenderAsync(bool) {
    // Only a render that ShowOnScreenAsync asked for goes on. The flag is cleared before the wait,
    // so further renders during it return here.
    if (!std::exchange(frameWanted_, false)) co_return;
    try {
        co_await platform::FrameShownAsync(js_);
    } catch (...) {
        qCInfo(StartupLog).noquote() << "Could not tell whether the start-up page is on screen:"
                                     << DescribeError(std::current_exception());
    }
    // Runs after a failed check too, or ShowOnScreenAsync would wait for good. The reply may
    // already be gone if the page was disposed meanwhile, and it is taken out of the member before
    // it is completed, so it is completed once.
    if (onScreen_) std::exchange(onScreen_, std::nullopt)->Complete(true);
}

// The reply and the flag are set before the render is requested, so the after-render step finds
// both. The reply's value is dropped: a caller cannot tell from the return whether the page was
// shown or disposed, and must check that itself.
QCoro::Task<> Startup::ShowOnScreenAsync() {
    platform::Reply<bool> shown;
    onScreen_ = shown;
    frameWanted_ = true;
    StateHasChanged();
    co_await shown;
}

QCoro::Task<> Startup::DisposeAsync() {
    // Requested before the reply is completed, so code that resumes from the wait finds the stop
    // already set.
    leaving_.request_stop();
    // A wait for the screen ends with the page.
    if (onScreen_) std::exchange(onScreen_, std::nullopt)->Complete(false);
    co_return;
}

QCoro::Task<> Startup::OpenUpdateAsync() {
    // The local pointer may be null; OpenReleaseLinkAsync then answers with the notice about an
    // unusable link.
    const auto release = updateResult_ ? updateResult_->Release : nullptr;
    co_await OpenReleaseLinkAsync(release, launcher_, link_);
}

QCoro::Task<> Startup::ContinueWithoutUpdateAsync() {
    // Set before the wait, so the panel can show that start-up goes on and disable both buttons.
    continuing_ = true;
    co_await ContinueStartupAsync();
}

QString Startup::GetLinkLabel(const update::LatestReleaseResponse& release) { return LinkLabel(release); }

QString Startup::GetPlatformName(const update::LatestReleaseResponse& release) {
    // A blank display name falls back to the platform value, and to empty text when that is
    // missing too.
    return update::IsBlank(release.PlatformName) ? release.Platform.value_or(QString()) : *release.PlatformName;
}

QString Startup::GetChangelog(const update::LatestReleaseResponse& release) { return Changelog(release); }

void Startup::Render(platform::HtmlBuilder& html) {
    html.Markup(TrustedMarkup("<div class=\"startup-brand\" aria-hidden=\"true\"></div>"));
    // The panel wins as long as updateResult_ holds a release; statusText_ is drawn only in the
    // busy view, so a status becomes visible once that result is gone.
    if (updateResult_ && updateResult_->Release)
        RenderUpdatePanel(html, *updateResult_->Release);
    else
        RenderBusyView(html);
}

// Also reads updateResult_ for the installed version, so it may run only while that pointer is
// set, as Render makes sure.
void Startup::RenderUpdatePanel(platform::HtmlBuilder& html, const update::LatestReleaseResponse& release) {
    // Shared by both buttons, so the link cannot be opened while start-up continues, nor the
    // reverse.
    const bool disabled = link_.Opening || continuing_;
    html.Open(Container).Attr("class", FrameClass);
    // The value must match the id of the h1 below, or the panel loses its accessible name.
    html.Open(Panel).Attr("class", PanelClass).Attr(PanelLabelAttribute, "startup-title");

    html.Open(Sidebar).Attr("class", SidebarClass);
    html.Markup(SidebarMark);
    html.Markup(TrustedMarkup("<h1 id=\"startup-title\" tabindex=\"-1\">A new version of Quorvel</h1>"));
    // Version 2.1 for Linux reads "Version 2.1 is available for Linux."
    html.Open(Paragraph).Attr("class", "release-headline")
        .Text(S(VersionPrefix)).Text(release.Version.value_or(QString())).Text(" is available for ")
        .Text(GetPlatformName(release)).Text(".")
        .Close();
    html.Close();

    html.Markup(SidebarGap);
    html.Open(Container).Attr("class", BodyClass);
    html.Markup(TrustedMarkup("<h2 class=\"release-title\">Update before you start?</h2>"));

    html.Open(Container).Attr("class", FactsClass);
    html.Markup(TrustedMarkup("<h3 class=\"release-facts-title\">This release</h3>"));
    RenderFact(html, TrustedMarkup("<span class=\"release-label\">New version</span>"), NewVersionValue,
               release.Version.value_or(QString()));
    html.Markup(Gap);
    RenderFact(html, InstalledVersionLabel, PlainValue, updateResult_->InstalledVersion);
    html.Markup(Gap);
    RenderFact(html, PlatformLabel, PlainValue, GetPlatformName(release));
    html.Close();

    html.Markup(Gap);
    RenderNotes(html, TrustedMarkup("<h3 class=\"release-notes-title\">What is new</h3>"), release);
    RenderNotice(html, link_.Notice);

    html.Open(Container).Attr("class", ActionsClass);
    html.Open("button").Attr("type", "button").Attr("class", "primary").BoolAttr("disabled", disabled)
        .OnClick([this] { return OpenUpdateAsync(); })
        .Text(OpenButtonCaption(release, link_.Opening))
        .Close();
    html.Markup(Gap);
    html.Open("button").Attr("type", "button").Attr("class", "secondary").BoolAttr("disabled", disabled)
        .OnClick([this] { return ContinueWithoutUpdateAsync(); })
        .Text(continuing_ ? S("Continuing…") : S("Continue without updating"))
        .Close();
    html.Close();

    // These three close the body, the panel and the frame, in that order.
    html.Close();
    html.Close();
    html.Close();
}

void Startup::RenderBusyView(platform::HtmlBuilder& html) {
    html.Open(Container).Attr("class", FrameClass);
    html.Open(Container).Attr("class", "startup-card");
    html.Markup(TrustedMarkup("<h1 class=\"startup-title\" tabindex=\"-1\">Quorvel</h1>"));
    html.Open(Container).Attr("class", "startup-status").Attr(LiveAttribute, StatusRole);
    if (busy_) html.Markup(SpinnerMarkup);
    html.Text(statusText_);
    html.Close();
    if (!downloadReason_.isEmpty()) html.Open(Paragraph).Attr("class", "startup-reason").Text(downloadReason_).Close();
    // The hint depends on how the status text begins: "Downloading the speech model: 40% done"
    // gets it, while "Another Quorvel window is downloading…" does not. Rewording a status text
    // can therefore add or drop the hint.
    if (statusText_.startsWith(S(StartupHintPrefix), Qt::CaseSensitive)) html.Markup(StartupHintMarkup);
    html.Close();
    html.Close();
}

}  // namespace quorvel::components::pages
