#pragma once
// Hands recognised segments from the worker (one producer) to the consumer
// (one consumer), with an auto-reset wake-up signal that remembers at most
// one pending wake-up, and the worker's end.
#include "core/speech_engine.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace quorvel {

class SegmentQueue {
public:
    // Producer: queues a segment and sets the wake-up signal.
    void Push(EngineSegment segment);
    // Producer: the worker has ended; wakes the consumer for good.
    void Finish();

    bool Finished() const;
    bool Empty() const;
    // Consumer: waits until the wake-up signal is set or the worker has
    // ended, and resets the signal.
    void WaitForWakeUp();
    std::optional<EngineSegment> TryPop();

private:
    mutable std::mutex mutex_;
    std::condition_variable wakeUp_;
    std::deque<EngineSegment> segments_;
    bool signaled_ = false;
    bool finished_ = false;
};

}  // namespace quorvel
