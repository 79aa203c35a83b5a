/*
 * Runs a watching thread that sleeps on a semaphore until a signal or the destructor posts it. It
 * then gives the destructor bound_ to set ending_; failing that, it runs the clean-up and ends the
 * process.
 */
#include "app/termination_fallback.h"

#include "base/error_text.h"

#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>

#include <unistd.h>

namespace quorvel {
namespace {

Q_LOGGING_CATEGORY(TerminationLog, "quorvel.termination", QtInfoMsg)

// How long the clean-up may take before the process ends without it.
constexpr auto CleanUpBound = std::chrono::seconds(2);

// A plain write needs no logging lock that a stuck main thread might hold.
void Say(const char* text) {
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, std::strlen(text));
}

}  // namespace

TerminationFallback::TerminationFallback(std::chrono::milliseconds bound, std::function<void()> cleanUp)
    : bound_(bound), cleanUp_(std::move(cleanUp)) {
    ::sem_init(&signalled_, 0, 0);
    // Started last, since the thread waits on the semaphore at once.
    watcher_ = std::thread([this] { Watch(); });
}

TerminationFallback::~TerminationFallback() {
    {
        // Without the lock, the change could fall between the watcher's test and its wait, and the
        // wake-up would be lost.
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    ended_.notify_all();
    ::sem_post(&signalled_);
    // The semaphore may be destroyed only after the thread has left it. Once the bound has passed,
    // this join does not return: the thread ends the process.
    watcher_.join();
    ::sem_destroy(&signalled_);
}

void TerminationFallback::Notify(int signal) {
    // Stored before the post, so the woken thread finds it: SIGTERM, 15, gives exit status 143.
    signal_.store(signal);
    ::sem_post(&signalled_);
}

void TerminationFallback::Watch() {
    while (::sem_wait(&signalled_) != 0 && errno == EINTR) {
    }
    std::unique_lock lock(mutex_);
    if (ended_.wait_for(lock, bound_, [this] { return ending_; })) return;
    lock.unlock();
    Say("The process did not end within its bound after the termination signal; ending it.\n");
    // Detached: a clean-up that hangs too must not keep the process.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread([cleanUp = cleanUp_, done] {
        try {
            cleanUp();
        } catch (...) {
            qCWarning(TerminationLog).noquote()
                << "The clean-up after the termination signal failed:" << DescribeError(std::current_exception());
        }
        // Reached after a failure too, so the wait below ends early.
        done->store(true);
    }).detach();
    const auto deadline = std::chrono::steady_clock::now() + CleanUpBound;
    while (!done->load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!done->load()) Say("The clean-up did not end within its bound; the process ends without it.\n");
    ::_exit(128 + signal_.load());
}

}  // namespace quorvel
