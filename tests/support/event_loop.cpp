/*
 * Runs the Qt event loop until a condition holds or a task ends, and throws on timeout. wait hands
 * the task to settle, which records its end in an Outcome that finish polls.
 */
#include "support/event_loop.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <stdexcept>

namespace quorvel::test {

void spinUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeout.count())
            throw std::runtime_error("timed out waiting on the event loop");
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
}

namespace detail {
QCoro::Task<> settle(QCoro::Task<> task, Outcome* outcome) {
    try {
        co_await std::move(task);
    } catch (...) {
        // Kept so that finish can rethrow it to the caller of wait.
        outcome->error = std::current_exception();
    }
    // Set last and on both paths, so a finished outcome already has its error.
    outcome->finished = true;
}

void finish(const Outcome& outcome, std::chrono::milliseconds timeout) {
    spinUntil([&] { return outcome.finished; }, timeout);
    if (outcome.error) std::rethrow_exception(outcome.error);
}
}  // namespace detail

void wait(QCoro::Task<> task, std::chrono::milliseconds timeout) {
    detail::Outcome outcome;
    auto runner = detail::settle(std::move(task), &outcome);
    detail::finish(outcome, timeout);
}

}  // namespace quorvel::test
