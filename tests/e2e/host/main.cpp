// Test host for the component UI: a window with the web view showing the
// contract pages. Environment:
//   QUORVEL_TESTHOST_PICK   path the file dialog "picks" (no dialog is shown)
//   QUORVEL_TESTHOST_EXIT_AFTER_FIRST_RENDER   print "first-render" and exit
//                           once the first page reached the screen (cold start)
//   QUORVEL_TESTHOST_NO_TICKS  do not re-render every 200 ms
// Every menu that opens is printed ("menu: Cut|Copy|...") and closed.
#include "contract_layouts.h"
#include "base/error_text.h"
#include "platform/ui/host_page.h"
#include "platform/ui/router.h"
#include "platform/ui/web_view_host.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTextStream>

#include <cstdio>

using namespace quorvel;

namespace {

// Reports the cold start once the router's first page is on screen.
class StartupProbe : public platform::Router {
public:
    using Router::Router;
    QCoro::Task<> OnAfterRenderAsync(bool firstRender) override {
        co_await Router::OnAfterRenderAsync(firstRender);
        if (!firstRender || !qEnvironmentVariableIsSet("QUORVEL_TESTHOST_EXIT_AFTER_FIRST_RENDER")) co_return;
        std::fputs("first-render\n", stdout);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }
};

// Tells the test which items a menu offered; the offscreen platform shows nothing.
class MenuReporter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* menu = qobject_cast<QMenu*>(watched);
        if (menu && event->type() == QEvent::Show) {
            QStringList items;
            for (const auto* action : menu->actions()) items << (action->isSeparator() ? "---" : action->text());
            QTextStream(stdout) << "menu: " << items.join(u'|') << Qt::endl;
            QMetaObject::invokeMethod(menu, &QMenu::close, Qt::QueuedConnection);
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    platform::WebViewHost::RegisterScheme();
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("quorvel-ui-testhost"));
    MenuReporter menus;
    app.installEventFilter(&menus);

    auto errors = std::make_shared<test::ErrorLog>();
    platform::WebViewHost view({.AssetRoots = {QStringLiteral(":/testhost"), QStringLiteral(":/web")}});
    view.ComponentRenderer().SetErrorHook([errors](const QString& where, std::exception_ptr error) {
        const auto message = DescribeError(error);
        errors->Errors << where + QStringLiteral(": ") + message;
        QTextStream(stderr) << "error hook: " << where << ": " << message << Qt::endl;
    });
    if (const auto pick = qEnvironmentVariable("QUORVEL_TESTHOST_PICK"); !pick.isEmpty())
        view.Page().SetFileChooser([pick](auto, auto, auto) { return QStringList{pick}; });

    const bool ticking = !qEnvironmentVariableIsSet("QUORVEL_TESTHOST_NO_TICKS");
    auto routes = test::ContractRoutes(view.Navigation(), view.Js(), errors, ticking);
    view.Start(std::make_shared<StartupProbe>(std::move(routes), view.Navigation(), &view.Js()));
    view.resize(1000, 700);
    view.show();
    return app.exec();
}
