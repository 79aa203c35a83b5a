#pragma once
// Holds the window's close while the page shown has work to lose. The close
// button, Ctrl+Q and the menu's Quit all close the window, so this one place
// asks for all three; once the user lets the work go, the window is closed
// again. The end of the desktop session is never held, and the termination
// signals end the application without closing the window. Main thread only.
#include "platform/ui/component.h"

#include <QObject>
#include <QWidget>

#include <functional>
#include <memory>

namespace quorvel {

class WindowCloseGuard : public QObject {
public:
    using PageSource = std::function<std::shared_ptr<platform::Component>()>;

    // Watches `window` (and is its child); `currentPage` gives the page
    // shown, or null.
    WindowCloseGuard(QWidget& window, PageSource currentPage);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    PageSource currentPage_;
    // The user let the work go: the next close goes through.
    bool released_ = false;
};

}  // namespace quorvel
