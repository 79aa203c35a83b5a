#pragma once
// Collects the progress reports of a transcription, which arrive on other
// threads.
#include "core/recognition_run.h"

#include <functional>
#include <mutex>
#include <vector>

namespace quorvel::test {

class ProgressLog {
public:
    // A sink that records every report, then calls `also` (if any) with it.
    ProgressSink Sink(std::function<void(const TranscriptionProgress&)> also = {});
    std::vector<TranscriptionProgress> Reports() const;

private:
    mutable std::mutex mutex_;
    std::vector<TranscriptionProgress> reports_;
};

}  // namespace quorvel::test
