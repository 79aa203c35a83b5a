#include "bench/ui/clock_playback.h"

#include <algorithm>

namespace quorvel::bench {

TimeSpan ClockPlayback::Now() const {
    if (!playing_) return from_;
    const auto played = std::chrono::duration<double>(Clock::now() - since_).count() * rate;
    return std::min(duration_, from_ + TimeSpan::FromSeconds(played));
}

bool ClockPlayback::IsPlaying() const { return playing_ && Now() < duration_; }

TimeSpan ClockPlayback::Position() const {
    if (onPositionRead) onPositionRead();
    return Now();
}

QCoro::Task<> ClockPlayback::LoadAsync(QString) {
    loaded_ = true;
    playing_ = false;
    from_ = TimeSpan::Zero();
    co_return;
}

QCoro::Task<> ClockPlayback::PlayAsync() {
    if (loaded_ && !playing_) {
        since_ = Clock::now();
        playing_ = true;
    }
    co_return;
}

QCoro::Task<> ClockPlayback::PauseAsync() {
    from_ = Now();
    playing_ = false;
    co_return;
}

QCoro::Task<> ClockPlayback::SeekAsync(TimeSpan position) {
    from_ = std::clamp(position, TimeSpan::Zero(), Duration());
    since_ = Clock::now();
    co_return;
}

QCoro::Task<> ClockPlayback::UnloadAsync() {
    loaded_ = playing_ = false;
    from_ = TimeSpan::Zero();
    co_return;
}

}  // namespace quorvel::bench
