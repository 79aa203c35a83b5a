#include "platform/device/browser.h"

#include "platform/device/launcher.h"

namespace quorvel::platform {

Browser& Browser::Default() {
    static Browser browser;
    return browser;
}

QCoro::Task<bool> Browser::OpenAsync(QUrl uri, BrowserLaunchMode) {
    co_return co_await Launcher::Default().OpenAsync(std::move(uri));
}

}  // namespace quorvel::platform
