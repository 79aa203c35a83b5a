#include "platform/device/main_thread.h"

#include <QCoreApplication>
#include <QThread>

#include <stdexcept>

namespace quorvel::platform {

bool MainThread::IsMainThread() {
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void MainThread::BeginInvokeOnMainThread(std::function<void()> work) {
    auto* app = QCoreApplication::instance();
    if (!app) throw std::logic_error("The main thread needs a running application object.");
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

}  // namespace quorvel::platform
