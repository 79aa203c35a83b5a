#include "app/application_end.h"

#include "app/components/workspace_log.h"
#include "base/error_text.h"
#include "core/cache_file_ledger.h"

#include <QApplication>
#include <QThreadPool>
#include <QWidget>

#include <exception>

namespace quorvel {
namespace {

using components::pages::WorkspaceLog;

// How long a termination signal waits for the process to end before the
// fallback ends it.
constexpr std::chrono::seconds TerminationFallbackBound{5};

// How long a normal end waits for work that was told to stop (a copy, a
// conversion, a transcription) before it deletes the files that work made.
constexpr int StopWaitMs = 10'000;

}  // namespace

ApplicationEnd::ApplicationEnd(std::shared_ptr<CacheFileLedger> ledger)
    : ledger_(std::move(ledger)),
      fallback_(TerminationFallbackBound, [ledger = ledger_] { ledger->DeleteTransientFiles(); }),
      signals_(fallback_) {}

int ApplicationEnd::Run(std::unique_ptr<QWidget> window) {
    const int exitCode = QApplication::exec();
    // The page tree goes with the window (MainPage disposes it), before the
    // services; its disposal stops what still runs.
    window.reset();
    QThreadPool::globalInstance()->waitForDone(StopWaitMs);
    try {
        ledger_->DeleteTransientFiles();
    } catch (...) {
        qCWarning(WorkspaceLog).noquote() << "Cleaning up the transient files of this run failed:"
                                          << DescribeError(std::current_exception());
    }
    return exitCode;
}

}  // namespace quorvel
