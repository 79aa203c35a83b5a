/*
 * Builds the main window once per App: background first, then the page as central widget, then the
 * close guard that asks for the current page, and last the title and sizes.
 */
#include "app/app.h"

#include "app/main_page.h"
#include "app/window_close_guard.h"
#include "core/application_files.h"
#include "base/errors.h"

#include <QPointer>

namespace quorvel {

std::unique_ptr<QMainWindow> App::CreateWindow(platform::ServiceProvider& services) {
    if (windowCreated_) throw InvalidOperation("The application has one window; it is already open.");
    windowCreated_ = true;

    auto window = std::make_unique<QMainWindow>();
    ApplyPageBackground(*window);
    auto* page = new MainPage(services, window.get());
    window->setCentralWidget(page);
    // Parented to the window, as the page is: both go with it.
    new WindowCloseGuard(*window, [page = QPointer<MainPage>(page)] {
        // The QPointer turns null when the page is destroyed, so a late question from the guard
        // gets null, not a dangling pointer.
        return page ? page->CurrentPage() : nullptr;
    });
    window->setWindowTitle(QString::fromUtf8(AppFolderName));
    window->setMinimumSize(MinimumWindowWidth, MinimumWindowHeight);
    window->resize(WindowWidth, WindowHeight);
    return window;
}

}  // namespace quorvel
