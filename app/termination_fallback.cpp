#include "app/termination_fallback.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <semaphore.h>
#include <unistd.h>

namespace quorvel {
namespace {

// For the signal handler, which reaches nothing else; posting a semaphore is
// async-signal-safe.
sem_t signalled;
std::atomic<int> lastSignal{0};

// How long the clean-up may take before the process ends without it.
constexpr auto CleanUpBound = std::chrono::seconds(2);

void Say(const char* text) {
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, std::strlen(text));
}

}  // namespace

TerminationFallback::TerminationFallback(std::chrono::milliseconds bound, std::function<void()> cleanUp)
    : bound_(bound), cleanUp_(std::move(cleanUp)) {
    ::sem_init(&signalled, 0, 0);
    watcher_ = std::thread([this] { Watch(); });
}

TerminationFallback::~TerminationFallback() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        armed_ = false;
    }
    disarmed_.notify_all();
    ::sem_post(&signalled);
    watcher_.join();
    ::sem_destroy(&signalled);
}

void TerminationFallback::Notify(int signal) {
    lastSignal.store(signal);
    ::sem_post(&signalled);
}

void TerminationFallback::Disarm() {
    {
        const std::lock_guard lock(mutex_);
        armed_ = false;
    }
    disarmed_.notify_all();
}

void TerminationFallback::Watch() {
    while (::sem_wait(&signalled) != 0 && errno == EINTR) {
    }
    std::unique_lock lock(mutex_);
    if (stopping_ || disarmed_.wait_for(lock, bound_, [this] { return !armed_; })) return;
    lock.unlock();
    Say("The main thread did not end within its bound after the termination signal; ending the process.\n");
    // Detached: a clean-up that hangs too must not keep the process.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread([cleanUp = cleanUp_, done] {
        cleanUp();
        done->store(true);
    }).detach();
    const auto deadline = std::chrono::steady_clock::now() + CleanUpBound;
    while (!done->load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::_exit(128 + lastSignal.load());
}

}  // namespace quorvel
