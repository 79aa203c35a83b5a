/*
 * Turns lines arriving on a FIFO into triggered menu actions. A socket notifier calls the reader
 * from the event loop whenever bytes are waiting; the reader collects them in a buffer that
 * outlives the call and handles each complete line in turn.
 */
#include "menu_control.h"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace quorvel::test {

MenuControl::MenuControl(const QString& fifoPath, QMainWindow& window)
    : QObject(&window), window_(window) {
    // Read-write, so the FIFO never reports end-of-file when a writer goes.
    fd_ = ::open(fifoPath.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("cannot open the control FIFO " + fifoPath.toStdString());
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &MenuControl::ReadCommands);
}

MenuControl::~MenuControl() { ::close(fd_); }

void MenuControl::ReadCommands() {
    char buffer[512];
    // The descriptor is non-blocking, so the loop drains what is there and ends when read returns
    // -1 instead of freezing the user interface.
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) pending_.append(buffer, n);
    // Only text up to a newline is handled: after "a\nb" the "a" runs now and the "b" stays
    // pending until its newline arrives.
    for (qsizetype end; (end = pending_.indexOf('\n')) >= 0;) {
        const auto identifier = QString::fromUtf8(pending_.left(end)).trimmed();
        // The line is removed and answered before the action is triggered, because an action may
        // open a dialog with its own event loop, from which this method can be entered again.
        pending_.remove(0, end + 1);
        auto* action = window_.menuBar()->findChild<QAction*>(identifier);
        std::printf("%s %s\n", action ? "triggered" : "no action", qPrintable(identifier));
        std::fflush(stdout);
        if (action) action->trigger();
    }
}

}  // namespace quorvel::test
