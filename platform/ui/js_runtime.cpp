/*
 * Awaits InvokeAsync and drops its result; a failed call still throws.
 */
#include "platform/ui/js_runtime.h"

namespace quorvel::platform {

QCoro::Task<> IJSRuntime::InvokeVoidAsync(QString identifier, QJsonArray args) {
    co_await InvokeAsync(std::move(identifier), std::move(args));
}

}  // namespace quorvel::platform
