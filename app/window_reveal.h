#pragma once
// Shows the window, but maps it on screen only once its page has drawn its
// first frame: mapped at once, it would show an empty page for as long as
// Chromium takes to start. Unmapped, the window's widgets are visible to Qt,
// so Chromium draws the page all the same. Never hidden in between: a web
// view hidden and shown again drops its frame and shows nothing until the
// next one. A window closed before its frame stays closed.
#include <QLoggingCategory>

#include <chrono>

class QMainWindow;

namespace quorvel {

// The window's start-up steps and its mapping: debug messages, off unless
// QT_LOGGING_RULES asks.
Q_DECLARE_LOGGING_CATEGORY(WindowLog)

// Longest wait for the first page's frame before the window maps without it.
inline constexpr std::chrono::milliseconds FirstFrameWait{10'000};

// The frame is the central MainPage's FirstFrameDrawn.
void ShowOnceDrawn(QMainWindow& window, std::chrono::milliseconds longestWait = FirstFrameWait);

}  // namespace quorvel
