#pragma once
// The application object: opens the application's one window. The services
// and the menu events are process-wide, so a second window would share them
// and both would act on every menu command; it is refused. Main thread only.
#include "platform/host/service_provider.h"

#include <QMainWindow>

#include <memory>

namespace quorvel {

class App {
public:
    static constexpr int WindowWidth = 1000;
    static constexpr int WindowHeight = 700;
    static constexpr int MinimumWindowWidth = 720;
    static constexpr int MinimumWindowHeight = 540;

    // The window titled AppFolderName at 1000 x 700 (at least 720 x 540),
    // holding a new MainPage whose pages get their services from `services`;
    // InvalidOperation once a window was made.
    std::unique_ptr<QMainWindow> CreateWindow(platform::ServiceProvider& services);

private:
    bool windowCreated_ = false;
};

}  // namespace quorvel
