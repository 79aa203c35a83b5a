#include "platform/ui/frame_shown.h"

#include <QApplication>
#include <QCoroTimer>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace quorvel::platform {
namespace {

using namespace std::chrono_literals;

// A window shown but not mapped yet (it waits for its page's first frame),
// or just mapped, is painted as the X server exposes it, on this thread's
// event loop.
bool WindowsExposed() {
    const auto windows = QApplication::topLevelWidgets();
    return std::all_of(windows.begin(), windows.end(), [](const QWidget* window) {
        return !window->isVisible() || (window->windowHandle() && window->windowHandle()->isExposed());
    });
}

}  // namespace

QCoro::Task<> FrameDrawnAsync(IJSRuntime& js) {
    co_await js.InvokeVoidAsync(QString::fromLatin1(AfterNextFrameFunction), {});
    co_await QCoro::sleepFor(FrameToWidgetTime);
}

QCoro::Task<> FirstContentDrawnAsync(IJSRuntime& js) {
    co_await js.InvokeVoidAsync(QString::fromLatin1(AfterFirstContentfulPaintFunction), {});
}

QCoro::Task<> FrameShownAsync(IJSRuntime& js) {
    co_await FrameDrawnAsync(js);
    for (auto waited = 0ms; !WindowsExposed() && waited < MaximumExposeWait; waited += ExposePollInterval)
        co_await QCoro::sleepFor(ExposePollInterval);
    // What was painted may still wait in the connection to the X server.
    QGuiApplication::sync();
}

}  // namespace quorvel::platform
