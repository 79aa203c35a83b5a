#include "app/window_close_guard.h"

#include "app/components/leave_guard.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>

namespace quorvel {
namespace {

// Runs on its own once started; closes the window when the user lets the
// work go and the window and the guard are still there.
QCoro::Task<> AskThenClose(std::shared_ptr<components::ILeaveGuard> page, QPointer<QWidget> window,
                           std::function<void()> release) {
    auto asking = page->ConfirmLeaveAsync(components::LeaveReason::Quit);
    const bool leave = co_await std::move(asking);
    if (!leave || !window) co_return;
    release();
    window->close();
}

bool SessionEnding() {
#if QT_CONFIG(sessionmanager)
    return qGuiApp && qGuiApp->isSavingSession();
#else
    return false;
#endif
}

}  // namespace

WindowCloseGuard::WindowCloseGuard(QWidget& window, PageSource currentPage)
    : QObject(&window), window_(window), currentPage_(std::move(currentPage)) {
    window_.installEventFilter(this);
}

bool WindowCloseGuard::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_ || event->type() != QEvent::Close || released_ || SessionEnding()) return false;
    auto page = std::dynamic_pointer_cast<components::ILeaveGuard>(currentPage_());
    if (!page || !page->HasWorkToLose()) return false;
    event->ignore();
    AskThenClose(std::move(page), &window_, [self = QPointer<WindowCloseGuard>(this)] {
        if (self) self->released_ = true;
    });
    return true;
}

}  // namespace quorvel
