#include "platform/ui/web_view_host.h"

#include "platform/ui/asset_scheme_handler.h"
#include "platform/ui/host_page.h"
#include "platform/ui/ui_log.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlScheme>

#include <vector>

namespace quorvel::platform {
namespace {

// No remote content: only the application's own assets and in-page data.
class LocalOnlyInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const auto url = info.requestUrl();
        const auto scheme = url.scheme();
        const bool allowed = HostPage::IsApplicationUrl(url) || scheme == u"data" || scheme == u"blob";
        info.block(!allowed);
    }
};

}  // namespace

void WebViewHost::RegisterScheme() {
    QWebEngineUrlScheme scheme(AssetSchemeHandler::Scheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Not a local scheme: local documents may not push history entries.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

WebViewHost::WebViewHost(QWidget* parent) : WebViewHost(Options(), parent) {}

WebViewHost::WebViewHost(Options options, QWidget* parent)
    : QWebEngineView(parent),
      navigation_(QStringLiteral("%1://%2/").arg(AssetSchemeHandler::Scheme, AssetSchemeHandler::Host)),
      profile_(new QWebEngineProfile(this)) {
    profile_->installUrlSchemeHandler(AssetSchemeHandler::Scheme,
                                      new AssetSchemeHandler(options.AssetRoots, options.HostPage, profile_));
    profile_->setUrlRequestInterceptor(new LocalOnlyInterceptor(profile_));
    page_ = new HostPage(profile_, nativeFiles_, this);
    auto* settings = page_->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, true);

    bridge_ = new WebBridge(renderer_, navigation_, nativeFiles_, this);
    auto* channel = new QWebChannel(page_);
    channel->registerObject(QStringLiteral("bridge"), bridge_);
    page_->setWebChannel(channel);
    setPage(page_);
    renderer_.SetSink(bridge_);
    connect(page_, &QWebEnginePage::renderProcessTerminated, this, &WebViewHost::RecoverFromRendererExit);
    // A page loaded in a new renderer process, after a crash, is shown by a
    // new view, which starts from Chromium's opaque default background: Qt
    // WebEngine does not give it the page's background colour. Given after
    // every load: a load the crash cut short may finish before the new view.
    connect(page_, &QWebEnginePage::loadFinished, this, &WebViewHost::ReapplyBackgroundColor);
}

WebViewHost::~WebViewHost() {
    // The page must go before its profile. The bridge, a child that QObject
    // would delete only after the members, refers to the renderer, the
    // navigation and the file registry, and failing its waiting calls resumes
    // code that may use them: it goes while they still stand.
    setPage(nullptr);
    delete page_;
    renderer_.SetSink(nullptr);
    delete bridge_;
}

void WebViewHost::Start(std::shared_ptr<Component> root) {
    renderer_.SetRoot(std::move(root));
    page_->load(QUrl(navigation_.BaseUri()));
}

void WebViewHost::RecoverFromRendererExit(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
    static const char* const reasons[] = {"exited normally", "exited abnormally", "crashed", "was killed"};
    qCWarning(WebViewLog).nospace() << "The web view's renderer process " << reasons[status] << " (exit code "
                                    << exitCode << "); reloading the page at " << navigation_.Uri();
    // Nothing shows the patches until the new page says it is ready.
    renderer_.SetSink(bridge_);
    // Chromium is still taking the old renderer down while this signal runs.
    QTimer::singleShot(0, page_, [this] { page_->load(QUrl(navigation_.Uri())); });
}

// The view of a transparent page is drawn over the window; an opaque one
// beneath it, and one swapped in while the window is on screen stays hidden
// behind the window's own background until a resize. QWebEnginePage ignores
// the colour it already holds, so the colour goes to the view by way of
// another: for a transparent page, the web view's own background colour,
// which shows through it anyway.
void WebViewHost::ReapplyBackgroundColor() {
    const QColor colour = page_->backgroundColor();
    const QColor other = colour.alpha() == 0 ? QColor(palette().color(QPalette::Window).rgb()) : QColor(Qt::transparent);
    page_->setBackgroundColor(other);
    page_->setBackgroundColor(colour);
}

void WebViewHost::contextMenuEvent(QContextMenuEvent* event) {
    const auto* request = lastContextMenuRequest();
    if (!request) return;
    std::vector<QWebEnginePage::WebAction> actions;
    if (request->isContentEditable())
        actions = {QWebEnginePage::Cut, QWebEnginePage::Copy, QWebEnginePage::Paste, QWebEnginePage::SelectAll};
    else if (!request->selectedText().isEmpty())
        actions = {QWebEnginePage::Copy};
    else
        return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto action : actions) menu->addAction(pageAction(action));
    menu->popup(event->globalPos());
}

// Drops reach Chromium through the view's child widget; watch it to learn
// the native paths of dropped files before the page sees them.
// That child (one per renderer) draws the page through a window of its own,
// never shown, which assistive technology would list as a second top-level
// window of the application, an empty frame named "Offscreen": as a popup it
// is left out of the list.
bool WebViewHost::event(QEvent* event) {
    if (event->type() == QEvent::ChildAdded) {
        if (auto* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType())
            child->installEventFilter(this);
    } else if (event->type() == QEvent::ChildPolished) {
        if (auto* child = qobject_cast<QQuickWidget*>(static_cast<QChildEvent*>(event)->child()))
            if (auto* drawing = child->quickWindow(); drawing && drawing->type() != Qt::Popup)
                drawing->setFlags(drawing->flags() | Qt::Popup);
    }
    return QWebEngineView::event(event);
}

bool WebViewHost::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Drop) {
        QStringList paths;
        for (const auto& url : static_cast<QDropEvent*>(event)->mimeData()->urls())
            if (url.isLocalFile()) paths << url.toLocalFile();
        nativeFiles_.Offer(paths);
    }
    return QWebEngineView::eventFilter(watched, event);
}

}  // namespace quorvel::platform
