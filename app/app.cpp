#include "app/app.h"

#include "app/main_page.h"
#include "core/application_files.h"
#include "base/errors.h"

namespace quorvel {

std::unique_ptr<QMainWindow> App::CreateWindow(platform::ServiceProvider& services) {
    if (windowCreated_) throw InvalidOperation("The application has one window; it is already open.");
    windowCreated_ = true;

    auto window = std::make_unique<QMainWindow>();
    ApplyPageBackground(*window);
    window->setCentralWidget(new MainPage(services, window.get()));
    window->setWindowTitle(QString::fromUtf8(AppFolderName));
    window->setMinimumSize(MinimumWindowWidth, MinimumWindowHeight);
    window->resize(WindowWidth, WindowHeight);
    return window;
}

}  // namespace quorvel
