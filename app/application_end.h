#pragma once
// How the application ends, from the moment its window is up to the end of
// its normal clean-up. The event loop returns (the window closed, Quit, or
// SIGTERM, SIGINT or SIGHUP); then the window goes, with the disposal of its
// pages, which stops what still runs; work told to stop is waited for a
// while; this run's transient cache files are deleted. A termination signal
// also starts the fallback's bound: when the end has not come by then,
// wherever the main thread is (its event loop, the window's teardown, the
// wait), the fallback deletes the transient files and ends the process with
// 128 + the signal. A clean-up that fails is logged, never thrown. Once this
// object is gone, nothing is left to clean up, and the signals' earlier
// handlers (by default, ending the process) are back. Main thread only.
#include "app/termination_fallback.h"
#include "app/termination_signals.h"

#include <memory>

class QWidget;

namespace quorvel {

class CacheFileLedger;

class ApplicationEnd {
public:
    // Arms the fallback, then installs the handlers. Make it once the web
    // view is up: Chromium puts the default handlers back while it starts.
    explicit ApplicationEnd(std::shared_ptr<CacheFileLedger> ledger);

    // Runs the event loop and then the normal end, `window` included;
    // returns the event loop's exit code.
    int Run(std::unique_ptr<QWidget> window);

private:
    std::shared_ptr<CacheFileLedger> ledger_;
    // In this order: armed before the first handler, gone after the last.
    TerminationFallback fallback_;
    TerminationSignals signals_;
};

}  // namespace quorvel
