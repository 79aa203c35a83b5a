#pragma once
// The window's only content: the web view showing the component UI, rooted
// at the router over Routes. Dark (RGB 32, 32, 32) before and around the web
// content, so no white flashes while the page loads. FirstFrameDrawn tells
// when the web view holds the first page's first frame. Main thread only.
#include "platform/host/service_provider.h"
#include "platform/ui/page_services.h"
#include "platform/ui/router.h"
#include "platform/ui/web_view_host.h"

#include <QColor>
#include <QWidget>

#include <memory>

namespace quorvel {

inline const QColor PageBackgroundColor{32, 32, 32};

// Gives the widget (and the children that inherit its palette) the page
// background, with light text on it.
void ApplyPageBackground(QWidget& widget);

class MainPage : public QWidget {
    Q_OBJECT
public:
    // Pages get their services from `services`, which must outlive the page.
    explicit MainPage(platform::ServiceProvider& services, QWidget* parent = nullptr);
    ~MainPage() override;

    platform::WebViewHost& WebView() { return *webView_; }
    // The page the router shows; null once the components are disposed.
    std::shared_ptr<platform::Component> CurrentPage() const;

    // Disposes the router with its layout and page, so they let go of the
    // menu events and services while those still exist. Idempotent.
    void DisposeComponents();

signals:
    // Once, when the web view holds a frame with the first render's content.
    void FirstFrameDrawn();

private:
    QCoro::Task<> AwaitFirstFrame();

    platform::WebViewHost* webView_;
    platform::PageServices pageServices_;
    std::shared_ptr<platform::Router> router_;
    bool firstFrameAwaited_ = false;
};

}  // namespace quorvel
