#pragma once
// Holds the window's close while the page shown decides whether leaving it
// drops work (it may first take in text still in a focused box) and asks the
// user. The close button, Ctrl+Q and the menu's Quit all close the window,
// so this one place asks for all three; once the page lets the window go, it
// is closed again. The end of the desktop session is never held, and the
// termination signals end the application without closing the window. Main
// thread only.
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
    // The page let the window go: the next close goes through.
    bool released_ = false;
};

}  // namespace quorvel
