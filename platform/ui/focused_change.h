#pragma once
// A text box reports its text on its change event, which fires only when the
// box loses the focus: what the user typed into the box that still has the
// focus is not the page's yet. Before a step that would lose that text, the
// page is asked to report it now, by that same change event (the bridge
// script's reportFocusedChange). Main thread only.
#include "platform/ui/js_runtime.h"

#include <chrono>

namespace quorvel::platform {

inline constexpr auto ReportFocusedChangeFunction = "QuorvelBridge.reportFocusedChange";
// A page that has not answered by then (its renderer crashed or hangs) is
// not waited for any longer.
inline constexpr std::chrono::milliseconds FocusedChangeWait{2000};

// Returns once the focused box's change has been handled, or the page had
// none to report, or the call failed, or `wait` has passed. Never throws; a
// failed or unanswered call is logged.
QCoro::Task<> ReportFocusedChangeAsync(IJSRuntime& js, std::chrono::milliseconds wait = FocusedChangeWait);

}  // namespace quorvel::platform
