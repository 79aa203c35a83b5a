#pragma once
// Runs blocking work on the global thread pool as an awaitable task. The
// work's own exception reaches the awaiting coroutine unchanged (QtConcurrent
// alone would wrap anything that is not a QException). The awaiting thread
// needs an event loop to resume on.
// Name a lambda with captures before awaiting it: see the GCC 12 note in
// platform/device/main_thread.h.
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
    // The jobs own `work`, so they are named: see the GCC 12 note in platform/device/main_thread.h.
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
