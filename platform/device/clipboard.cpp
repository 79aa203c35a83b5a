#include "platform/device/clipboard.h"

#include "platform/device/main_thread.h"

#include <QClipboard>
#include <QGuiApplication>

namespace quorvel::platform {

Clipboard& Clipboard::Default() {
    static Clipboard clipboard;
    return clipboard;
}

QCoro::Task<> Clipboard::SetTextAsync(QString text) {
    // Named first: see the GCC 12 note in platform/device/main_thread.h.
    auto set = MainThread::InvokeOnMainThreadAsync([text] {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            throw std::logic_error("The clipboard needs a GUI application.");
        QGuiApplication::clipboard()->setText(text);
    });
    co_await set;
}

}  // namespace quorvel::platform
