#pragma once
// A one-slot gate that coroutines wait for without blocking their thread,
// served in arrival order. For callers on one thread (the event loop the
// waiting coroutines resume on).
#include "update/waker.h"

#include <QCoroTask>

#include <list>
#include <memory>
#include <stop_token>

namespace quorvel::update {

class AsyncGate {
public:
    AsyncGate() = default;
    AsyncGate(const AsyncGate&) = delete;
    AsyncGate& operator=(const AsyncGate&) = delete;

    // Takes the gate, waiting while another holds it. A token that stops
    // before the gate is granted ends the wait with OperationCanceled and
    // leaves the gate as it was.
    QCoro::Task<> WaitAsync(std::stop_token token);
    // Hands the gate to the next waiter, or frees it.
    void Release();

private:
    struct Waiter {
        Waker waker;
        bool granted = false;
    };

    bool held_ = false;
    std::list<Waiter*> waiters_;
};

}  // namespace quorvel::update
