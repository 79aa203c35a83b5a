#pragma once
// Turns SIGTERM, SIGINT and SIGHUP (the terminal closed) into a normal end
// of the application: the event loop ends as after Quit, so the ordinary
// clean-up runs (no partial download or transient audio file is left).
// Nothing asks first: no one is there to answer. A SIGHUP ignored at start
// (nohup) stays ignored. The signal handler only writes to a pipe that the main
// thread watches. One instance at a time; main thread only.
#include <QObject>

#include <csignal>

class QSocketNotifier;

namespace quorvel {

class TerminationSignals : public QObject {
public:
    // Installs the handlers; throws std::system_error when the pipe cannot be made.
    TerminationSignals();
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
