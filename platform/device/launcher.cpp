#include "platform/device/launcher.h"

#include "platform/device/main_thread.h"

#include <QDesktopServices>

namespace quorvel::platform {

Launcher& Launcher::Default() {
    static Launcher launcher;
    return launcher;
}

QCoro::Task<bool> Launcher::OpenAsync(QUrl uri) {
    // Named first: see the GCC 12 note in platform/device/main_thread.h.
    auto open = MainThread::InvokeOnMainThreadAsync([uri] { return QDesktopServices::openUrl(uri); });
    co_return co_await open;
}

}  // namespace quorvel::platform
