#include "app/main_page.h"

#include "app/routes.h"
#include "platform/ui/frame_shown.h"

#include <QPalette>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEnginePage>

namespace quorvel {
void ApplyPageBackground(QWidget& widget) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, PageBackgroundColor);
    palette.setColor(QPalette::Base, PageBackgroundColor);
    palette.setColor(QPalette::WindowText, QColor(235, 235, 235));
    palette.setColor(QPalette::Text, QColor(235, 235, 235));
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

MainPage::MainPage(platform::ServiceProvider& services, QWidget* parent)
    : QWidget(parent),
      webView_(new platform::WebViewHost(this)),
      pageServices_{services, webView_->Navigation(), webView_->Js()} {
    ApplyPageBackground(*this);
    ApplyPageBackground(*webView_);
    // Chromium paints no background of its own: the web view's RGB 32 shows
    // wherever the page has not painted (the host page's root is transparent
    // too). Over an opaque colour, a page whose root asks for color-scheme:
    // dark makes Chromium swap it for its dark canvas (RGB 18), on screen
    // until the page's first frame arrives.
    webView_->page()->setBackgroundColor(Qt::transparent);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(webView_);

    router_ = std::make_shared<platform::Router>(
        components::Routes::Table(pageServices_), webView_->Navigation(), &webView_->Js());
    connect(&webView_->ComponentRenderer(), &platform::Renderer::Rendered, this, [this] {
        if (!std::exchange(firstFrameAwaited_, true)) AwaitFirstFrame();
    });
    webView_->Start(router_);
}

QCoro::Task<> MainPage::AwaitFirstFrame() {
    const QPointer<MainPage> self(this);
    try {
        // Sent after the render's patch, so the page has its content first.
        co_await platform::FirstContentDrawnAsync(webView_->Js());
    } catch (const platform::JsException&) {
        // The page was reloaded or the view is going: `this` may be, too.
        co_return;
    }
    if (self) emit FirstFrameDrawn();
}

MainPage::~MainPage() { DisposeComponents(); }

std::shared_ptr<platform::Component> MainPage::CurrentPage() const {
    return router_ ? router_->CurrentPage() : nullptr;
}

void MainPage::DisposeComponents() {
    if (!router_) return;
    // Runs every disposal step up to its first wait, right now.
    webView_->ComponentRenderer().DisposeComponent(router_);
    router_.reset();
}

}  // namespace quorvel
