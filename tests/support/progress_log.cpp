/*
 * Collects reports under a mutex and hands them out as a copy.
 */
#include "support/progress_log.h"

namespace quorvel::test {

ProgressSink ProgressLog::Sink(std::function<void(const TranscriptionProgress&)> also) {
    // The sink points at this log, which must outlive it.
    return [this, also = std::move(also)](const TranscriptionProgress& progress) {
        {
            std::lock_guard lock(mutex_);
            reports_.push_back(progress);
        }
        // Called without the lock, so it may call Reports().
        if (also) also(progress);
    };
}

std::vector<TranscriptionProgress> ProgressLog::Reports() const {
    std::lock_guard lock(mutex_);
    return reports_;
}

}  // namespace quorvel::test
