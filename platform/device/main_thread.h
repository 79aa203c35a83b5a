#pragma once
// Runs work on the main (GUI) thread. `co_await MainThread::InvokeOnMainThreadAsync(f)`:
// on the main thread `f` runs inline and its exception is raised at the await;
// from any other thread `f` is queued to the main thread's event loop and the
// awaiting coroutine resumes there once it has run, with its result or exception.
// The returned awaitable does nothing until it is awaited.
//
// GCC 12 destroys a temporary of a co_await expression twice when it has a
// destructor: a lambda whose captures have one (a QString, a shared_ptr, a
// stop_token) or a brace-built struct, written inside the co_await, is freed
// twice. Name it first and move it in; capturing only `this`, pointers or
// plain values inside the co_await is fine:
//   auto job = [path] { ... };
//   co_await RunOnThreadPool(std::move(job));          // core/thread_pool_task.h
//   auto step = InvokeOnMainThreadAsync([path] { ... });
//   co_await step;
// Code that follows the rule points here.
#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace quorvel::platform {

class MainThread {
public:
    static bool IsMainThread();

    // Queues `work` to the main thread and returns at once.
    static void BeginInvokeOnMainThread(std::function<void()> work);

    template <typename F>
    class Invocation;

    template <typename F>
    static Invocation<F> InvokeOnMainThreadAsync(F work) {
        return Invocation<F>(std::move(work));
    }
};

template <typename F>
class MainThread::Invocation {
public:
    using Result = std::invoke_result_t<F>;

    explicit Invocation(F work) : work_(std::move(work)) {}

    bool await_ready() {
        if (!IsMainThread()) return false;
        Run();
        return true;
    }

    // Resumes the caller only after the work ran: the resumption itself is the
    // hand-over, so no state is shared across threads after it.
    void await_suspend(std::coroutine_handle<> caller) {
        BeginInvokeOnMainThread([this, caller] {
            Run();
            caller.resume();
        });
    }

    Result await_resume() {
        if (error_) std::rethrow_exception(error_);
        if constexpr (!std::is_void_v<Result>) return std::move(*result_);
    }

private:
    void Run() {
        try {
            if constexpr (std::is_void_v<Result>)
                work_();
            else
                result_.emplace(work_());
        } catch (...) {
            error_ = std::current_exception();
        }
    }

    struct Nothing {};
    F work_;
    std::conditional_t<std::is_void_v<Result>, Nothing, std::optional<Result>> result_;
    std::exception_ptr error_;
};

}  // namespace quorvel::platform
