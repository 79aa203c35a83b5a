#pragma once
// Timing the component UI in the real web view: when the renderer handed a
// patch to the web view, and when the page had applied it. A script call sent
// right after a patch is answered only once the page has handled everything
// sent before it, so its answer marks the patch as applied. Main thread only.
#include "platform/ui/web_view_host.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quorvel::bench {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration duration);

// Adds the script functions of page_probes.js (`pageProbes.*`) to every
// page the view loads from now on.
void InjectPageProbes(platform::WebViewHost& view);

// Runs the event loop, waiting for events as the application's loop does,
// until `done` holds; throws after `limit`.
void SpinUntil(const std::function<bool()>& done, Clock::duration limit = std::chrono::minutes(1));

// Runs the event loop until `task` ends; rethrows its error.
void Await(QCoro::Task<> task, Clock::duration limit = std::chrono::minutes(1));

// Times the renders the web view gets after a start, and when each patch
// was applied; with a `frameProbe` (a script function that answers once
// the next frame is drawn), also when the frame after it was drawn.
class RenderClock {
public:
    explicit RenderClock(platform::WebViewHost& view, QString frameProbe = {});

    // Forgets what was timed (and failed) and counts from `start`.
    void Start(Clock::time_point start);
    // Counts from `start`, keeping what was timed.
    void SetStart(Clock::time_point start) { start_ = start; }
    // A render came after the start and every probe since was answered;
    // throws the error of a probe that failed.
    bool Settled() const;

    double CppMs() const { return Milliseconds(lastRendered_ - start_); }
    double AppliedMs() const { return Milliseconds(lastApplied_ - start_); }
    double DrawnMs() const { return Milliseconds(lastDrawn_ - start_); }
    qint64 LargestPatchBytes() const { return largestPatch_; }

private:
    void OnRendered(const QString& patch);
    QCoro::Task<> Probe(QString function, QJsonArray args, Clock::time_point& answered);

    platform::WebViewHost& view_;
    QString frameProbe_;
    Clock::time_point start_, lastRendered_, lastApplied_, lastDrawn_;
    qint64 largestPatch_ = 0;
    int pendingProbes_ = 0;
    std::optional<std::string> error_;
    std::shared_ptr<void> alive_ = std::make_shared<int>();
};

}  // namespace quorvel::bench
