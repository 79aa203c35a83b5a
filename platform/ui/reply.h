#pragma once
// A one-shot reply that a coroutine awaits and a later callback completes
// (a script call's result, a file chunk). Main thread only. Completing twice
// is ignored; the awaiter resumes inside the completing call.
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace quorvel::platform {

template <typename T>
class Reply {
public:
    Reply() : state_(std::make_shared<State>()) {}

    void Complete(T value) {
        if (state_->done) return;
        state_->value.emplace(std::move(value));
        Finish();
    }
    void Fail(std::exception_ptr error) {
        if (state_->done) return;
        state_->error = std::move(error);
        Finish();
    }

    bool await_ready() const { return state_->done; }
    void await_suspend(std::coroutine_handle<> waiter) { state_->waiter = waiter; }
    T await_resume() {
        if (state_->error) std::rethrow_exception(state_->error);
        return std::move(*state_->value);
    }

private:
    struct State {
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
    };

    void Finish() {
        state_->done = true;
        // Keep the state alive while the awaiter runs: it may drop its copy.
        auto keep = state_;
        if (auto waiter = std::exchange(keep->waiter, {})) waiter.resume();
    }

    std::shared_ptr<State> state_;
};

}  // namespace quorvel::platform
