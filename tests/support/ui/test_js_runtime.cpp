/*
 * Answers script calls from tables that the test fills, keyed by function name. A call is
 * recorded, its effect runs, it waits if the name is held, and then an error wins over a result.
 * For a held call the answer is looked up at Release, so a test can still set it while the caller
 * waits.
 */
#include "support/ui/test_js_runtime.h"

namespace quorvel::test {

QCoro::Task<QJsonValue> TestJsRuntime::InvokeAsync(QString identifier, QJsonArray args) {
    calls_.push_back({identifier, args});
    // Runs before the lookups below, so an effect can still change the answer to this very call.
    if (auto effect = effects_.find(identifier); effect != effects_.end()) effect->second();
    if (held_.contains(identifier)) {
        platform::Reply<QJsonValue> reply;
        waiting_.emplace(identifier, reply);
        co_return co_await reply;
    }
    if (auto error = errors_.find(identifier); error != errors_.end())
        throw platform::JsException(error->second.toStdString());
    auto result = results_.find(identifier);
    co_return result == results_.end() ? QJsonValue() : result->second;
}

void TestJsRuntime::SetResult(const QString& identifier, QJsonValue result) {
    results_[identifier] = std::move(result);
}

void TestJsRuntime::SetError(const QString& identifier, const QString& message) {
    errors_[identifier] = message;
}

void TestJsRuntime::SetEffect(const QString& identifier, std::function<void()> effect) {
    effects_[identifier] = std::move(effect);
}

void TestJsRuntime::Hold(const QString& identifier) {
    held_.append(identifier);
}

void TestJsRuntime::Release(const QString& identifier) {
    // The name is no longer held and the replies have left the map before the first one completes.
    // A caller that resumes and calls the same function again is answered directly and cannot
    // disturb this loop.
    held_.removeAll(identifier);
    auto [first, last] = waiting_.equal_range(identifier);
    std::vector<platform::Reply<QJsonValue>> replies;
    for (auto it = first; it != last; ++it) replies.push_back(it->second);
    waiting_.erase(first, last);
    for (auto& reply : replies) {
        if (auto error = errors_.find(identifier); error != errors_.end())
            reply.Fail(std::make_exception_ptr(platform::JsException(error->second.toStdString())));
        else
            reply.Complete(results_.count(identifier) ? results_[identifier] : QJsonValue());
    }
}

std::vector<TestJsRuntime::Call> TestJsRuntime::CallsTo(const QString& identifier) const {
    std::vector<Call> matching;
    for (const auto& call : calls_)
        if (call.Identifier == identifier) matching.push_back(call);
    return matching;
}

}  // namespace quorvel::test
