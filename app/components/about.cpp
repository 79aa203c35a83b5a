/*
 * Loads a packaged text and renders the page around it. OnInitializedAsync opens the file, decodes
 * its bytes and fills either aboutText_ or loadError_, then clears isLoading_; Render picks one of
 * three bodies from these fields. A render while the read is pending therefore shows the loading
 * line. A failed read is logged and does not leave the coroutine.
 */
#include "app/components/about.h"

#include "app/components/page_routes.h"
#include "platform/device/app_info.h"
#include "platform/ui/html_builder.h"

#include <QFileDevice>
#include <QLoggingCategory>
#include <QStringDecoder>

#include <stdexcept>

namespace quorvel::components::pages {
namespace {

Q_LOGGING_CATEGORY(AboutLog, "quorvel.about")

using platform::TrustedMarkup;

QString DecodeText(const QByteArray& bytes) {
    // A byte-order mark decides the encoding: FF FE before ordinary letters gives UTF-16
    // little-endian, while text without a mark gives no value and falls back to UTF-8.
    const auto encoding = QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8);
    // The decoder drops a leading byte-order mark.
    QStringDecoder decoder(encoding);
    return decoder.decode(bytes);
}

QString S(const char* text) { return QString::fromUtf8(text); }

}  // namespace

About::About(const platform::PageServices& page)
    : navigation_(page.Navigation), fileSystem_(page.Services.GetRequiredService<platform::FileSystem>()) {}

QCoro::Task<> About::OnInitializedAsync() {
    try {
        // The stream closes when it goes out of scope, whether reading worked or not.
        const auto stream = co_await fileSystem_->OpenAppPackageFileAsync(S(AboutTextFileName));
        const auto bytes = stream->readAll();
        // readAll has no error result: after a failure it returns just what it got, perhaps
        // nothing. A file device keeps the error, so it is asked here, and throwing sends it to
        // the handler below. Streams of other types skip this check.
        if (const auto* file = qobject_cast<QFileDevice*>(stream.get()); file && file->error() != QFileDevice::NoError)
            throw std::runtime_error(file->errorString().toStdString());
        aboutText_ = DecodeText(bytes);
    } catch (const std::exception& error) {
        // The page shows only its fixed text; the cause goes to the log.
        qCWarning(AboutLog) << "The About text could not be read:" << error.what();
        loadError_ = S(AboutLoadErrorText);
    } catch (...) {
        qCWarning(AboutLog) << "The About text could not be read.";
        loadError_ = S(AboutLoadErrorText);
    }
    // Reached on success and on failure, as both handlers end the exception; otherwise the page
    // would stay on its loading line.
    isLoading_ = false;
}

void About::ReturnToApp() { navigation_.NavigateTo(S(WorkspaceRoute)); }

void About::Render(platform::HtmlBuilder& html) {
    html.Open("div").Attr("class", "about-page");
    // The aria-labelledby value must match the id of the heading below, which gives the section
    // its accessible name.
    html.Open("section").Attr("class", "about-panel").Attr("aria-labelledby", "about-title");

    html.Open("div").Attr("class", "about-head");
    html.Markup(TrustedMarkup("<h1 id=\"about-title\" tabindex=\"-1\">About Quorvel</h1>"));
    html.Markup(TrustedMarkup("<p class=\"about-tagline\">Speech to text, on your own computer.</p>"));
    html.Open("p").Attr("class", "about-version").Text(S("Version ")).Text(platform::AppInfo::VersionString()).Close();
    html.Markup(TrustedMarkup("<p class=\"about-note\">Recognition runs locally with whisper.cpp.</p>"));
    html.Markup(TrustedMarkup("<p class=\"about-note\">Nothing you record or import leaves this computer.</p>"));
    html.Open("button").Attr("type", "button").Attr("class", "about-return")
        .OnClick([this] { ReturnToApp(); })
        .Markup(TrustedMarkup("Back to Quorvel"))
        .Close();
    html.Close();

    html.Markup(TrustedMarkup("<hr class=\"about-rule\">"));
    html.Open("div").Attr("class", "about-body");
    html.Markup(TrustedMarkup("<h2 class=\"about-credits\">About this software</h2>"));
    if (isLoading_) {
        html.Markup(TrustedMarkup("<p class=\"about-loading\">Loading…</p>"));
    } else if (!loadError_.trimmed().isEmpty()) {
        html.Open("div").Attr("class", "about-error").Attr("role", "alert").Text(loadError_).Close();
    } else {
        // The tab stop lets keyboard users focus the text and scroll it.
        html.Open("pre").Attr("class", "about-text").Attr("tabindex", "0").Text(aboutText_).Close();
    }
    html.Close();

    html.Close();
    html.Close();
}

}  // namespace quorvel::components::pages
