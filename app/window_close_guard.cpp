#include "app/window_close_guard.h"

#include "app/components/leave_guard.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

namespace quorvel {
namespace {

// Runs on its own once started; closes the window when the page lets it go
// and the window is still there. The close comes on a later turn: the page
// may answer inside the close it holds, where a second close does nothing.
QCoro::Task<> AskThenClose(std::shared_ptr<components::ILeaveGuard> page, QPointer<QWidget> window,
                           std::function<void()> release) {
    auto asking = page->ConfirmLeaveAsync(components::LeaveReason::Quit);
    const bool leave = co_await std::move(asking);
    if (!leave || !window) co_return;
    release();
    QTimer::singleShot(0, window, &QWidget::close);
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
    if (!page) return false;
    event->ignore();
    AskThenClose(std::move(page), &window_, [self = QPointer<WindowCloseGuard>(this)] {
        if (self) self->released_ = true;
    });
    return true;
}

}  // namespace quorvel
