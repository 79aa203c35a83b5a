#pragma once
// Runs coroutines to completion inside a Qt event loop, for tests. A watchdog
// fails the wait instead of letting a stuck await hang the suite.
#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace quorvel::test {

using namespace std::chrono_literals;

// Spins the event loop until `done` returns true; throws on time-out.
void spinUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s);

namespace detail {
struct Outcome {
    std::exception_ptr error;
    bool finished = false;
};

// A free coroutine, not a lambda: a lambda's captures would die with the
// closure while the coroutine is still suspended.
template <typename T>
QCoro::Task<> settle(QCoro::Task<T> task, std::optional<T>* result, Outcome* outcome) {
    try {
        result->emplace(co_await std::move(task));
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->finished = true;
}
QCoro::Task<> settle(QCoro::Task<> task, Outcome* outcome);
void finish(const Outcome& outcome, std::chrono::milliseconds timeout);
}  // namespace detail

// Waits for `task` on the event loop and returns its value; an exception the
// task stored is rethrown here, so ASSERT_THROW works in the TEST body.
template <typename T>
T wait(QCoro::Task<T> task, std::chrono::milliseconds timeout = 10s) {
    std::optional<T> result;
    detail::Outcome outcome;
    auto runner = detail::settle(std::move(task), &result, &outcome);
    detail::finish(outcome, timeout);
    return std::move(*result);
}

void wait(QCoro::Task<> task, std::chrono::milliseconds timeout = 10s);

}  // namespace quorvel::test
