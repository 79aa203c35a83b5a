#pragma once
// Turns SIGTERM, SIGINT and SIGHUP (the terminal closed) into a normal end
// of the application: the event loop ends as after Quit, so the ordinary
// clean-up runs (no partial download or transient audio file is left), and
// the fallback starts its bound in case that end never comes. Nothing asks
// first: no one is there to answer. A SIGHUP ignored at start (nohup) stays
// ignored. The signal handler only writes to a pipe that the main thread
// watches and notifies the fallback. One instance at a time; main thread only.
#include <QObject>

#include <csignal>

class QSocketNotifier;

namespace quorvel {

class TerminationFallback;

class TerminationSignals : public QObject {
public:
    // Installs the handlers, which notify `fallback`: it is armed before
    // they can run and must outlive this object. Throws std::system_error
    // when the pipe cannot be made.
    explicit TerminationSignals(TerminationFallback& fallback);
    // Puts the handlers that were there before back.
    ~TerminationSignals() override;

private:
    int pipe_[2] = {-1, -1};
    QSocketNotifier* notifier_;
    struct sigaction previousTerm_ {};
    struct sigaction previousInt_ {};
    struct sigaction previousHup_ {};
};

}  // namespace quorvel
