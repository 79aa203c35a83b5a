#pragma once
// Waits until what the page shows now has reached the screen, for a step
// that is about to keep the main thread busy, so that the window shows the
// page meanwhile instead of staying empty. Main thread only; both fail with
// JsException as a script call does.
#include "platform/ui/js_runtime.h"

#include <chrono>

namespace quorvel::platform {

inline constexpr auto AfterNextFrameFunction = "QuorvelBridge.afterNextFrame";
inline constexpr auto AfterFirstContentfulPaintFunction = "QuorvelBridge.afterFirstContentfulPaint";
// A few frames at 60 Hz: the frame travels from Chromium's compositor to the
// web view's widget, on this thread's event loop.
inline constexpr std::chrono::milliseconds FrameToWidgetTime{50};
inline constexpr std::chrono::milliseconds ExposePollInterval{10};
inline constexpr std::chrono::milliseconds MaximumExposeWait{2000};

// The page drew what it shows as a frame (the bridge script's
// afterNextFrame), and the web view had the time to take that frame in.
QCoro::Task<> FrameDrawnAsync(IJSRuntime& js);
// The page's first text or image has been presented, so the web view holds
// a frame that shows it (at once if that happened already). Sooner than
// FrameDrawnAsync, which cannot tell when the frame reaches the web view.
QCoro::Task<> FirstContentDrawnAsync(IJSRuntime& js);
// FrameDrawnAsync, then every window shown is on screen and painted (a
// window waiting to be mapped for at most MaximumExposeWait).
QCoro::Task<> FrameShownAsync(IJSRuntime& js);

}  // namespace quorvel::platform
