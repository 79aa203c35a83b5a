#include "app/program.h"

#include "app/app.h"
#include "app/app_icon.h"
#include "app/app_delegate.h"
#include "app/application_end.h"
#include "app/components/workspace_log.h"
#include "app/dark_look.h"
#include "app/main_page.h"
#include "app/menu_bar_view.h"
#include "app/standard_menu_bar.h"
#include "app/window_reveal.h"
#include "core/application_files.h"
#include "core/cache_file_ledger.h"
#include "platform/ui/software_scene_graph.h"
#include "platform/ui/web_view_host.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMenuBar>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace quorvel {
namespace {

using components::pages::WorkspaceLog;

void Report(const CacheFileLedger::LeftBehind& left) {
    for (const auto& path : left.Deleted) qCInfo(WorkspaceLog).noquote() << "Deleted" << path << "left by an earlier run.";
    for (const auto& path : left.Undeletable)
        qCWarning(WorkspaceLog).noquote() << "Cannot delete" << path << "left by an earlier run.";
    for (const auto& path : left.Recordings)
        qCWarning(WorkspaceLog).noquote() << "A recording left by an earlier run is kept at" << path;
}

// Adds a Chromium switch unless the user's QTWEBENGINE_CHROMIUM_FLAGS name it.
void AddChromiumFlag(const QByteArray& name, const QByteArray& value = {}) {
    const auto flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains(name)) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + ' ' + name + value).trimmed());
}

// Settings of the libraries, made before they load: they read them once.
void PrepareEnvironment() {
    // Chromium refuses to start as root with its sandbox; the web view only
    // ever shows the packaged page, and every other request is blocked.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Unsandboxed, Chromium's zygotes only fork renderers, and its start
    // waits for both to load Qt WebEngine (about a tenth of a second). With
    // the sandbox on, renderers start sandboxed from them, so they stay.
    if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") ||
        qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox"))
        AddChromiumFlag("--no-zygote");
    // Qt WebEngine shows the page to screen readers on Linux only with this
    // variable set: Qt 6.4 takes any value, "0" included, so the user's "0"
    // (keep it off) is honoured by removing it. Chromium builds its tree only
    // while an assistive technology listens.
    if (qgetenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY") == "0")
        qunsetenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY");
    else if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
}

// Qt WebEngine describes its graphics context at every start, and Chromium
// logs its own passing trouble (a GPU context it retries); neither means
// anything to the user. QT_LOGGING_RULES and a --log-level of one's own in
// QTWEBENGINE_CHROMIUM_FLAGS bring them back.
void FilterLibraryLogs() {
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    AddChromiumFlag("--log-level", "=3");
}

// What the desktop shows of the application: its name, version and icon,
// and its look.
void DescribeApplication() {
    QApplication::setApplicationName(QString::fromUtf8(AppFolderName));
    QApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
    // The installed desktop entry (app/desktop) names the same icon.
    QApplication::setWindowIcon(ApplicationIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("quorvel"));
    ApplyDarkLook();
}

// The window with its web view and menu bar, shown once its page has drawn.
std::unique_ptr<QMainWindow> OpenWindow(const AppDelegate& delegate, const ApplicationHost& host) {
    App app;
    auto window = app.CreateWindow(host.Services());
    qCDebug(WindowLog) << "The web view is made; its page loads.";
    auto* shown = window.get();
    MenuBuilder menu(MenuSystem::Main,
                     StandardMenuBar(QString::fromUtf8(AppFolderName), [shown] { shown->close(); }));
    delegate.BuildMenu(menu);
    ShowMenuBar(menu.Menus(), *window->menuBar());
    ShowOnceDrawn(*window);
    return window;
}

}  // namespace

int Program::Main(int argc, char** argv) { return Run(argc, argv, {}); }

void Program::Exit(int exitCode) {
    std::fflush(nullptr);
    std::quick_exit(exitCode);
}

int Program::Run(int argc, char** argv, const std::function<void(QMainWindow&)>& onWindowShown,
                 const ServiceOverrides& overrides) {
    qCDebug(WindowLog) << "The process runs.";
    PrepareEnvironment();
    FilterLibraryLogs();
    platform::WebViewHost::RegisterScheme();
    platform::SoftwareSceneGraph sceneGraph(argc, argv);
    QApplication application(argc, argv);
    qCDebug(WindowLog) << "The application object is made.";
    DescribeApplication();
    sceneGraph.Choose();

    AppDelegate delegate;
    // Declared first, so it goes last: services outlive the window and its pages.
    const ApplicationHost host = delegate.CreateApplicationHost(overrides);
    // This process's record of its cache files, from now until it ends; what
    // ended processes left is cleaned before anything new is made.
    const auto ledger = host.Services().GetRequiredService<CacheFileLedger>();
    Report(ledger->CleanUpEndedProcesses());
    auto window = OpenWindow(delegate, host);
    // Only now: Chromium puts the default signal handlers back while its web view starts.
    ApplicationEnd end(ledger);
    if (onWindowShown) onWindowShown(*window);
    return end.Run(std::move(window));
}

}  // namespace quorvel
