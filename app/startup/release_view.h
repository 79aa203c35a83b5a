#pragma once
// What the start-up page's update panel and the Updates page share: texts,
// the markup pieces of the release view, and the download-link procedure.
// Main thread only.
#include "app/components/spinner_markup.h"
#include "platform/device/launcher.h"
#include "platform/ui/html_builder.h"
#include "update/latest_release_response.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace quorvel::components::pages {

inline constexpr auto VersionPrefix = "Version ";
inline constexpr auto DefaultLinkLabel = "Download the update";
inline constexpr auto OpeningLinkCaption = "Opening…";
inline constexpr auto DefaultChangelogText = "No release notes were published for this version.";
inline constexpr auto InvalidLinkNotice = "This release has no usable download link.";
inline constexpr auto OpenLinkFailedNotice = "The download link could not be opened.";

namespace release_view {

// Element names and classes of the release view.
inline constexpr auto Container = "div";
inline constexpr auto FrameClass = "release-frame";
inline constexpr auto Panel = "section";
inline constexpr auto PanelClass = "release-panel";
// The panel names its heading with it; each page gives its own value.
inline constexpr auto PanelLabelAttribute = "aria-labelledby";
inline constexpr auto Sidebar = "header";
inline constexpr auto SidebarClass = "release-sidebar";
inline constexpr auto Paragraph = "p";
inline constexpr auto BodyClass = "release-body";
inline constexpr auto FactsClass = "release-facts";
inline constexpr auto FactClass = "release-fact";
inline constexpr auto ValueClass = "release-value";
inline constexpr auto NewVersionValue = "strong";
inline constexpr auto PlainValue = "span";
inline constexpr auto NotesClass = "release-notes";
inline constexpr auto NotesAttribute = "aria-label";
inline constexpr auto NotesAttributeValue = "Release notes";
inline constexpr auto NotesTextClass = "release-notes-text";
inline constexpr auto NoticeClass = "release-notice";
inline constexpr auto ActionsClass = "release-actions";
// The status line and the notice carry the same attribute with their own values.
inline constexpr auto LiveAttribute = "role";
inline constexpr auto StatusRole = "status";
inline constexpr auto NoticeRole = "alert";

// Fixed markup both pages use.
// The application's mark, a Q drawn as SVG so that it needs no font.
inline constexpr platform::TrustedMarkup SidebarMark(
    R"(<div class="release-mark" aria-hidden="true"><svg class="icon" viewBox="0 0 24 24" focusable="false">)"
    R"(<path d="M12 3a9 9 0 1 0 5.2 16.3l2.2 2.2 2.1-2.1-2.2-2.2A9 9 0 0 0 12 3zm0 3a6 6 0 1 1 0 12 6 6 0 0 1 0-12z"/>)"
    R"(</svg></div>)");
inline constexpr platform::TrustedMarkup SidebarGap("<div class=\"release-divider\" aria-hidden=\"true\"></div>");
inline constexpr platform::TrustedMarkup Gap(" ");
inline constexpr platform::TrustedMarkup InstalledVersionLabel(
    "<span class=\"release-label\">Installed version</span>");
inline constexpr platform::TrustedMarkup PlatformLabel("<span class=\"release-label\">Platform</span>");

// Writes one fact: its label and its value as text.
void RenderFact(platform::HtmlBuilder& html, platform::TrustedMarkup label, const char* valueElement,
                const QString& value);
// The notice line, only when `notice` is not blank.
void RenderNotice(platform::HtmlBuilder& html, const std::optional<QString>& notice);
// The release notes block with the page's own heading.
void RenderNotes(platform::HtmlBuilder& html, platform::TrustedMarkup heading,
                 const update::LatestReleaseResponse& release);
// The open button's caption.
QString OpenButtonCaption(const update::LatestReleaseResponse& release, bool opening);

QString LinkLabel(const update::LatestReleaseResponse& release);
QString Changelog(const update::LatestReleaseResponse& release);

// The page's own state the link procedure writes.
struct LinkState {
    std::optional<QString> Notice;
    bool Opening = false;
};

// Opens the release's download link through `launcher`: InvalidLinkNotice
// without a release or a usable http(s) address, OpenLinkFailedNotice when
// the system refuses or the launcher fails. `state` must outlive the task
// (the page's own member: the renderer keeps the page alive meanwhile).
QCoro::Task<> OpenReleaseLinkAsync(std::shared_ptr<const update::LatestReleaseResponse> release,
                                   std::shared_ptr<platform::Launcher> launcher, LinkState& state);

}  // namespace release_view
}  // namespace quorvel::components::pages
