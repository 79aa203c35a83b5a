#pragma once
// Watches whether the main thread keeps answering: a timer on it beats every
// 10 ms, and MaxGap tells the longest wait between two beats since Restart.
// A main thread that gives no beat for `hang` is taken for hung for good:
// the watch names the running test, says so and ends the process as a
// failure, instead of letting the test wait for ever. Made, read and
// destroyed on the main thread, which must run its event loop for the beats.
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quorvel::test {

class MainThreadWatch {
public:
    explicit MainThreadWatch(std::chrono::milliseconds hang = std::chrono::seconds(10));
    ~MainThreadWatch();
    MainThreadWatch(const MainThreadWatch&) = delete;
    MainThreadWatch& operator=(const MainThreadWatch&) = delete;

    // Forgets the gaps so far.
    void Restart();
    // The longest time between two beats since the last Restart, including
    // the wait for the next beat now.
    std::chrono::milliseconds MaxGap() const;

private:
    static std::int64_t NowMs();
    void Watch();

    std::chrono::milliseconds hang_;
    QTimer beat_;
    std::atomic<std::int64_t> lastBeat_;
    std::int64_t maxGap_ = 0;
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::thread watcher_;
};

}  // namespace quorvel::test
