#pragma once
// The last resort of SIGTERM, SIGINT and SIGHUP. Their handler asks the event
// loop to end, which a main thread that waits on something that never
// answers does not see, nor one that hangs later in the end's own steps (the
// window's teardown). So the signal also wakes a thread of this object's own:
// when the process has not ended within the bound, that thread runs the
// clean-up a normal end would (what is safe beside a main thread that may be
// anywhere) and ends the process with 128 + the signal. A clean-up that
// fails or takes too long is logged, and the process ends all the same.
// It is armed for as long as it lives: make it before the handlers that
// notify it, and let it go only when nothing of the end is left to run. One
// at a time; made and destroyed on the main thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <semaphore.h>

namespace quorvel {

class TerminationFallback {
public:
    TerminationFallback(std::chrono::milliseconds bound, std::function<void()> cleanUp);
    // The process ends normally now: the thread goes without ending it.
    ~TerminationFallback();
    TerminationFallback(const TerminationFallback&) = delete;
    TerminationFallback& operator=(const TerminationFallback&) = delete;

    // Async-signal-safe: called by the handler of `signal`.
    void Notify(int signal);

private:
    void Watch();

    std::chrono::milliseconds bound_;
    std::function<void()> cleanUp_;
    // Posted by the handler (posting is async-signal-safe) and by the end.
    sem_t signalled_;
    std::atomic<int> signal_{0};
    std::mutex mutex_;
    std::condition_variable ended_;
    bool ending_ = false;
    std::thread watcher_;
};

}  // namespace quorvel
