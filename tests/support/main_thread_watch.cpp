/*
 * Measures how long the main thread goes without turning its event loop, and ends the process if
 * it stops for too long. A timer stores the time of each beat in an atomic, which a second thread
 * compares with the clock. The largest gap is touched by the main thread alone and needs no lock;
 * the mutex protects only the stop flag.
 */
#include "support/main_thread_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace quorvel::test {

MainThreadWatch::MainThreadWatch(std::chrono::milliseconds hang) : hang_(hang), lastBeat_(NowMs()) {
    beat_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat_, &QTimer::timeout, [this] {
        const std::int64_t now = NowMs();
        // exchange stores this beat and returns the one before: beats at 100 and 340 make a gap of
        // 240.
        maxGap_ = std::max(maxGap_, now - lastBeat_.exchange(now));
    });
    beat_.start(10);
    watcher_ = std::thread([this] { Watch(); });
}

MainThreadWatch::~MainThreadWatch() {
    {
        // Setting the flag under the lock keeps the watcher from missing it between its check and
        // its sleep.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_.notify_all();
    watcher_.join();
}

void MainThreadWatch::Restart() {
    maxGap_ = 0;
    lastBeat_ = NowMs();
}

std::chrono::milliseconds MainThreadWatch::MaxGap() const {
    // Counts the gap still open, so a long block shows even before the next beat.
    return std::chrono::milliseconds(std::max(maxGap_, NowMs() - lastBeat_.load()));
}

std::int64_t MainThreadWatch::NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void MainThreadWatch::Watch() {
    std::unique_lock lock(mutex_);
    while (!stop_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopping_; })) {
        if (NowMs() - lastBeat_.load() < hang_.count()) continue;
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::fprintf(stderr, "%s.%s: the main thread has not answered for %lld ms; it is hung.\n",
                     test ? test->test_suite_name() : "?", test ? test->name() : "?",
                     static_cast<long long>(hang_.count()));
        // _exit does not flush stdio, and it skips exit handlers, which might depend on the hung
        // thread.
        std::fflush(stderr);
        ::_exit(1);
    }
}

}  // namespace quorvel::test
