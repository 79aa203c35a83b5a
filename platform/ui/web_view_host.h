#pragma once
// The web view that shows the component UI. It loads only the packaged host
// page from quorvel://app/ (served from Qt resources, strict
// Content-Security-Policy in the page), refuses navigation elsewhere, blocks
// every request that is not for the application's own assets, and keeps no
// data on disk. When Chromium's renderer process dies, it reloads the host
// page at the current address and renders the component tree into it again
// (component state lives in C++ and survives); the new renderer's view gets
// the page's background colour, as the first one did. Its context menu offers
// the editing actions in text fields, Copy on selected text, and nothing
// else. Remote debugging follows QTWEBENGINE_REMOTE_DEBUGGING as Qt
// WebEngine reads it.
//
//   int main(int argc, char** argv) {
//       WebViewHost::RegisterScheme();         // before the QApplication
//       QApplication app(argc, argv);
//       WebViewHost view;                      // serves ":/web" (quorvel_web_assets)
//       auto router = std::make_shared<Router>(routes, view.Navigation(), &view.Js());
//       view.Start(router);                    // loads the page, renders the root
//       view.show();
//       return app.exec();
//   }
//
// Pages get the NavigationManager and the IJSRuntime (view.Js()) from here.
// Main thread only.
#include "platform/ui/native_file_registry.h"
#include "platform/ui/navigation_manager.h"
#include "platform/ui/renderer.h"
#include "platform/ui/web_bridge.h"

#include <QWebEngineView>

#include <memory>

class QWebEngineProfile;

namespace quorvel::platform {

class HostPage;

class WebViewHost : public QWebEngineView {
    Q_OBJECT
public:
    struct Options {
        QStringList AssetRoots{QStringLiteral(":/web")};
        QString HostPage = QStringLiteral("index.html");
    };

    // Registers the quorvel: scheme; call once before creating the QApplication.
    static void RegisterScheme();

    explicit WebViewHost(QWidget* parent = nullptr);
    WebViewHost(Options options, QWidget* parent = nullptr);
    ~WebViewHost() override;

    platform::Renderer& ComponentRenderer() { return renderer_; }
    NavigationManager& Navigation() { return navigation_; }
    IJSRuntime& Js() { return *bridge_; }
    HostPage& Page() { return *page_; }

    // Sets the root component and loads the host page.
    void Start(std::shared_ptr<Component> root);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RecoverFromRendererExit(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);
    void ReapplyBackgroundColor();

    platform::Renderer renderer_;
    NavigationManager navigation_;
    NativeFileRegistry nativeFiles_;
    QWebEngineProfile* profile_;
    HostPage* page_;
    WebBridge* bridge_;  // deleted by the destructor, before the members it refers to
};

}  // namespace quorvel::platform
