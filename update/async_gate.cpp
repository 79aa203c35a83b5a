/*
 * Hands the gate directly from holder to waiter: Release marks the first waiter as granted and
 * leaves held_ set, so a newcomer cannot slip in before that waiter resumes. Each completed
 * WaitAsync needs one Release.
 */
#include "update/async_gate.h"

#include "base/errors.h"

#include <QCoroSignal>

namespace quorvel::update {

QCoro::Task<> AsyncGate::WaitAsync(std::stop_token token) {
    if (token.stop_requested()) throw OperationCanceled();
    if (!held_) {
        held_ = true;
        co_return;
    }
    Waiter waiter;
    const auto place = waiters_.insert(waiters_.end(), &waiter);
    std::stop_callback onStop(token, [&waiter] { waiter.waker.WakeLater(); });
    // Granted wins over a stop that comes at the same time: the gate is ours.
    while (!waiter.granted) {
        if (token.stop_requested()) {
            // Still in the list here, because Release removes a waiter only when granting it.
            waiters_.erase(place);
            throw OperationCanceled();
        }
        co_await qCoro(&waiter.waker, &Waker::Woken);
    }
}

void AsyncGate::Release() {
    if (waiters_.empty()) {
        held_ = false;
        return;
    }
    Waiter* next = waiters_.front();
    waiters_.pop_front();
    next->granted = true;
    next->waker.WakeLater();
}

}  // namespace quorvel::update
