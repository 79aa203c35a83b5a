#include "platform/device/launcher.h"

#include "platform/device/main_thread.h"

#include <QDesktopServices>

namespace quorvel::platform {

Launcher& Launcher::Default() {
    static Launcher launcher;
    return launcher;
}

QCoro::Task<bool> Launcher::OpenAsync(QUrl uri) {
    // A named awaitable: GCC 12 destroys by-value captures of a lambda made
    // inside a co_await expression twice.
    auto open = MainThread::InvokeOnMainThreadAsync([uri] { return QDesktopServices::openUrl(uri); });
    co_return co_await open;
}

}  // namespace quorvel::platform
