/*
 * Passes segments between two threads under one mutex. The flags outlast the notification, so a
 * wake-up sent before the consumer waits is not lost.
 */
#include "core/segment_queue.h"

namespace quorvel {

void SegmentQueue::Push(EngineSegment segment) {
    {
        std::lock_guard lock(mutex_);
        segments_.push_back(std::move(segment));
        signaled_ = true;
    }
    wakeUp_.notify_one();
}

void SegmentQueue::Finish() {
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    wakeUp_.notify_one();
}

bool SegmentQueue::Finished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

bool SegmentQueue::Empty() const {
    std::lock_guard lock(mutex_);
    return segments_.empty();
}

void SegmentQueue::WaitForWakeUp() {
    std::unique_lock lock(mutex_);
    wakeUp_.wait(lock, [this] { return signaled_ || finished_; });
    // Several pushes can share one signal, so the consumer has to call TryPop until the queue is
    // empty before it waits again.
    signaled_ = false;
}

std::optional<EngineSegment> SegmentQueue::TryPop() {
    std::lock_guard lock(mutex_);
    if (segments_.empty()) return std::nullopt;
    EngineSegment segment = std::move(segments_.front());
    segments_.pop_front();
    return segment;
}

}  // namespace quorvel
