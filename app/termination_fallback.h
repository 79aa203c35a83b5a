#pragma once
// The last resort of SIGTERM, SIGINT and SIGHUP. Their handler asks the event loop to
// end, which a main thread that waits on something that never answers does
// not see. So the signal also wakes a thread of this object's own: when the
// main thread has not reached the normal end within the bound, that thread
// runs the clean-up a normal end would (what is safe beside a main thread
// that may be anywhere) and ends the process. The main thread disarms it
// once its event loop has returned: the normal end's own bounded steps take
// over. Made and disarmed on the main thread; one at a time.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace quorvel {

class TerminationFallback {
public:
    TerminationFallback(std::chrono::milliseconds bound, std::function<void()> cleanUp);
    ~TerminationFallback();
    TerminationFallback(const TerminationFallback&) = delete;
    TerminationFallback& operator=(const TerminationFallback&) = delete;

    // Async-signal-safe: called by the handler of `signal`.
    static void Notify(int signal);
    // The main thread has reached the normal end.
    void Disarm();

private:
    void Watch();

    std::chrono::milliseconds bound_;
    std::function<void()> cleanUp_;
    std::mutex mutex_;
    std::condition_variable disarmed_;
    bool armed_ = true;
    bool stopping_ = false;
    std::thread watcher_;
};

}  // namespace quorvel
