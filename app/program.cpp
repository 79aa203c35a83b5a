#include "app/program.h"

#include "app/app.h"
#include "app/app_icon.h"
#include "app/app_delegate.h"
#include "app/dark_look.h"
#include "app/menu_bar_view.h"
#include "app/standard_menu_bar.h"
#include "core/application_files.h"
#include "platform/ui/web_view_host.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMenuBar>

#include <unistd.h>

namespace quorvel {

int Program::Main(int argc, char** argv) { return Run(argc, argv, {}); }

int Program::Run(int argc, char** argv, const std::function<void(QMainWindow&)>& onWindowShown,
                 const ServiceOverrides& overrides) {
    // Chromium refuses to start as root with its sandbox; the web view only
    // ever shows the packaged page, and every other request is blocked.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Qt WebEngine describes its graphics context at every start, and Chromium
    // logs its own passing trouble (a GPU context it retries); neither means
    // anything to the user. QT_LOGGING_RULES and a --log-level of one's own in
    // QTWEBENGINE_CHROMIUM_FLAGS bring them back.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    if (const auto flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"); !flags.contains("--log-level"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --log-level=3").trimmed());
    // Qt WebEngine shows the page to screen readers on Linux only with this
    // variable set: Qt 6.4 takes any value, "0" included, so the user's "0"
    // (keep it off) is honoured by removing it. Chromium builds its tree only
    // while an assistive technology listens.
    if (qgetenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY") == "0")
        qunsetenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY");
    else if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
    platform::WebViewHost::RegisterScheme();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(AppFolderName));
    QApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
    // The installed desktop entry (app/desktop) names the same icon.
    QApplication::setWindowIcon(ApplicationIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("quorvel"));
    ApplyDarkLook();

    AppDelegate delegate;
    // Declared first, so it goes last: services outlive the window and its pages.
    const ApplicationHost host = delegate.CreateApplicationHost(overrides);
    App app;
    auto window = app.CreateWindow(host.Services());

    MenuBuilder menu(MenuSystem::Main,
                     StandardMenuBar(QString::fromUtf8(AppFolderName), [&window] { window->close(); }));
    delegate.BuildMenu(menu);
    ShowMenuBar(menu.Menus(), *window->menuBar());

    window->show();
    if (onWindowShown) onWindowShown(*window);
    const int exitCode = QApplication::exec();
    // The page tree goes with the window (MainPage disposes it), before the services.
    window.reset();
    return exitCode;
}

}  // namespace quorvel
