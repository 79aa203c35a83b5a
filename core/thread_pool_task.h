#pragma once
// Runs blocking work on the global thread pool as an awaitable task. The
// work's own exception reaches the awaiting coroutine unchanged (QtConcurrent
// alone would wrap anything that is not a QException). The awaiting thread
// needs an event loop to resume on.
//
// GCC 12 destroys a lambda or brace-built struct that is a temporary of a
// co_await expression twice when it holds objects with destructors (a
// QString, a shared_ptr, a stop_token). Name such a lambda first, move it in:
//   auto job = [path] { ... };
//   co_await RunOnThreadPool(std::move(job));
#include <QCoroFuture>
#include <QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace quorvel {

template <typename Work>
auto RunOnThreadPool(Work work) -> QCoro::Task<std::invoke_result_t<Work>> {
    using Result = std::invoke_result_t<Work>;
    // The jobs are named, not temporaries of the co_await: GCC 12 destroys a
    // lambda temporary of a co_await operand twice, and these own `work`.
    if constexpr (std::is_void_v<Result>) {
        auto job = [work = std::move(work)]() mutable -> std::exception_ptr {
            try {
                work();
                return nullptr;
            } catch (...) {
                return std::current_exception();
            }
        };
        auto error = co_await QtConcurrent::run(std::move(job));
        if (error) std::rethrow_exception(error);
    } else {
        struct Outcome {
            std::optional<Result> value;
            std::exception_ptr error;
        };
        auto job = [work = std::move(work)]() mutable -> Outcome {
            try {
                return {work(), nullptr};
            } catch (...) {
                return {std::nullopt, std::current_exception()};
            }
        };
        auto outcome = co_await QtConcurrent::run(std::move(job));
        if (outcome.error) std::rethrow_exception(outcome.error);
        co_return std::move(*outcome.value);
    }
}

}  // namespace quorvel
