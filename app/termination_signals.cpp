/*
 * Turns termination signals into a normal end of the Qt event loop. The handler only writes a byte
 * to a pipe and wakes the fallback; a notifier on the pipe's read end then calls exit from the
 * event loop, where Qt code may run.
 */
#include "app/termination_signals.h"

#include "app/termination_fallback.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace quorvel {
namespace {

// The pipe's write end and the fallback, for the handler: a signal handler
// reaches nothing else.
std::atomic<int> signalPipe{-1};
std::atomic<TerminationFallback*> notifiedFallback{nullptr};

void OnSignal(int signal) {
    // The interrupted code may be about to read errno, which write can change.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe.load(), &byte, 1);
    if (auto* fallback = notifiedFallback.load()) fallback->Notify(signal);
    errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(TerminationFallback& fallback) {
    // Non-blocking, so a full pipe cannot hold up the handler and the draining read stops once the
    // pipe is empty.
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::system_error(errno, std::generic_category(), "Cannot make the pipe for termination signals");
    // Both are set before the handlers are installed, so the first signal finds them.
    signalPipe = pipe_[1];
    notifiedFallback = &fallback;
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(pipe_[0], bytes, sizeof bytes) > 0) {
        }
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &previousTerm_);
    ::sigaction(SIGINT, &action, &previousInt_);
    ::sigaction(SIGHUP, nullptr, &previousHup_);
    // A SIGHUP ignored from the start, as under nohup, stays ignored.
    if (previousHup_.sa_handler != SIG_IGN) ::sigaction(SIGHUP, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    ::sigaction(SIGTERM, &previousTerm_, nullptr);
    ::sigaction(SIGINT, &previousInt_, nullptr);
    ::sigaction(SIGHUP, &previousHup_, nullptr);
    // Cleared only after the previous handlers are back, and before the pipe is closed.
    signalPipe = -1;
    notifiedFallback = nullptr;
    delete notifier_;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

}  // namespace quorvel
