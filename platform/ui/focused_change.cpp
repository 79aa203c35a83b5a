#include "platform/ui/focused_change.h"

#include "platform/ui/reply.h"
#include "platform/ui/ui_log.h"

#include <QTimer>

namespace quorvel::platform {
namespace {

// Runs on its own: an answer that comes after the wait completes a reply
// that no one awaits any more.
QCoro::Task<> AskPage(IJSRuntime& js, Reply<bool> answered) {
    try {
        co_await js.InvokeVoidAsync(QString::fromLatin1(ReportFocusedChangeFunction), {});
    } catch (const std::exception& error) {
        qCWarning(WebViewLog) << "The page could not report the text of its focused box:" << error.what();
    }
    answered.Complete(true);
}

}  // namespace

QCoro::Task<> ReportFocusedChangeAsync(IJSRuntime& js, std::chrono::milliseconds wait) {
    Reply<bool> answered;
    QTimer::singleShot(wait, [answered]() mutable { answered.Complete(false); });
    AskPage(js, answered);
    if (!co_await answered)
        qCWarning(WebViewLog) << "The page did not report the text of its focused box within" << wait.count()
                              << "ms; going on without it.";
}

}  // namespace quorvel::platform
