#include "app/app.h"

#include "app/main_page.h"
#include "core/application_files.h"
#include "platform/host/errors.h"

namespace quorvel {

std::unique_ptr<QMainWindow> App::CreateWindow(const platform::FileSystem& fileSystem) {
    if (windowCreated_) throw InvalidOperation("The application has one window; it is already open.");
    windowCreated_ = true;

    auto window = std::make_unique<QMainWindow>();
    ApplyPageBackground(*window);
    window->setCentralWidget(new MainPage(fileSystem, window.get()));
    window->setWindowTitle(QString::fromUtf8(AppFolderName));
    window->setMinimumSize(MinimumWindowWidth, MinimumWindowHeight);
    window->resize(WindowWidth, WindowHeight);
    return window;
}

}  // namespace quorvel
