/*
 * Answers the engine's callbacks for navigation, file inputs and console output, using
 * IsApplicationUrl, the chooser with the registry, and the log.
 */
#include "platform/ui/host_page.h"

#include "platform/ui/asset_scheme_handler.h"
#include "platform/ui/native_file_registry.h"
#include "platform/ui/ui_log.h"

namespace quorvel::platform {

HostPage::HostPage(QWebEngineProfile* profile, NativeFileRegistry& nativeFiles, QObject* parent)
    : QWebEnginePage(profile, parent), nativeFiles_(nativeFiles) {}

void HostPage::SetFileChooser(FileChooser chooser) {
    // An empty function brings the default dialog back, since chooseFiles tests chooser_ on each
    // call.
    chooser_ = std::move(chooser);
}

bool HostPage::IsApplicationUrl(const QUrl& url) {
    return url.scheme() == QLatin1String(AssetSchemeHandler::Scheme) &&
           url.host() == QLatin1String(AssetSchemeHandler::Host);
}

// Ignores the frame flag, so subframes are held to the same address check as the main frame.
bool HostPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
    if (IsApplicationUrl(url)) return true;
    qCWarning(WebViewLog).noquote() << "Refused navigation to" << url.toString();
    return false;
}

QStringList HostPage::chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                                  const QStringList& acceptedMimeTypes) {
    const auto chosen = chooser_ ? chooser_(mode, oldFiles, acceptedMimeTypes)
                                 : QWebEnginePage::chooseFiles(mode, oldFiles, acceptedMimeTypes);
    // Offered before returning, so the registry already knows the paths when the page receives the
    // files; an empty choice clears it.
    nativeFiles_.Offer(chosen);
    return chosen;
}

void HostPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                        const QString& source) {
    if (level == ErrorMessageLevel)
        qCWarning(WebViewLog).noquote() << "web:" << source << line << message;
    else
        qCDebug(WebViewLog).noquote() << "web:" << source << line << message;
}

}  // namespace quorvel::platform
