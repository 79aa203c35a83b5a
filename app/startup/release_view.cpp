/*
 * Writes the shared pieces of a release view into an HtmlBuilder and runs the opening of a
 * release's download link. The render functions keep no state and close what they open, so a page
 * can call them inside its own elements. The link procedure reports back through the caller's
 * LinkState, which later renders turn into the button caption and the notice line.
 */
#include "app/startup/release_view.h"

#include "app/startup/startup_log.h"
#include "base/error_text.h"
#include "update/text_checks.h"
#include "update/update_service.h"

namespace quorvel::components::pages {

namespace release_view {
namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

// Blank text gets the fallback just as missing text does. IsBlank has to come first, since it
// guards the dereference.
QString TextOr(const std::optional<QString>& text, const char* fallback) {
    return update::IsBlank(text) ? S(fallback) : *text;
}

}  // namespace

void RenderFact(platform::HtmlBuilder& html, platform::TrustedMarkup label, const char* valueElement,
                const QString& value) {
    html.Open(Container).Attr("class", FactClass);
    html.Markup(label);
    html.Open(valueElement).Attr("class", ValueClass).Text(value).Close();
    html.Close();
}

void RenderNotice(platform::HtmlBuilder& html, const std::optional<QString>& notice) {
    // Leaving early writes no element at all, so no empty alert stands in the page.
    if (update::IsBlank(notice)) return;
    html.Open(Container).Attr("class", NoticeClass).Attr(LiveAttribute, NoticeRole).Text(*notice).Close();
}

void RenderNotes(platform::HtmlBuilder& html, platform::TrustedMarkup heading,
                 const update::LatestReleaseResponse& release) {
    html.Open(Container).Attr("class", NotesClass).Attr(NotesAttribute, NotesAttributeValue);
    html.Markup(heading);
    html.Open(Container).Attr("class", NotesTextClass).Text(Changelog(release)).Close();
    html.Close();
}

QString OpenButtonCaption(const update::LatestReleaseResponse& release, bool opening) {
    return opening ? S(OpeningLinkCaption) : LinkLabel(release);
}

QString LinkLabel(const update::LatestReleaseResponse& release) { return TextOr(release.LinkLabel, DefaultLinkLabel); }

QString Changelog(const update::LatestReleaseResponse& release) {
    return TextOr(release.Changelog, DefaultChangelogText);
}

// The release and the launcher are shared pointers taken by value, so both stay alive across the
// wait even if the page drops its own.
QCoro::Task<> OpenReleaseLinkAsync(std::shared_ptr<const update::LatestReleaseResponse> release,
                                   std::shared_ptr<platform::Launcher> launcher, LinkState& state) {
    std::optional<QUrl> uri;
    // The null test must stay first, as the second operand dereferences the release. This way out
    // leaves Opening as it was.
    if (!release || !update::UpdateService::TryGetDownloadUri(release->DownloadUrl, uri)) {
        state.Notice = S(InvalidLinkNotice);
        co_return;
    }
    // Set before the wait, so a render meanwhile shows the opening caption, and a notice from an
    // earlier try is gone.
    state.Opening = true;
    state.Notice.reset();
    try {
        if (!co_await launcher->OpenAsync(*uri)) {
            qCWarning(StartupLog).noquote() << "The system did not open the download link" << uri->toString();
            state.Notice = S(OpenLinkFailedNotice);
        }
    } catch (...) {
        qCWarning(StartupLog).noquote() << "Opening the download link failed:"
                                        << DescribeError(std::current_exception());
        state.Notice = S(OpenLinkFailedNotice);
    }
    // Reached after success, refusal and exception alike, because the catch above swallows what
    // the launcher throws; otherwise the caption would stay at opening.
    state.Opening = false;
}

}  // namespace release_view
}  // namespace quorvel::components::pages
