#pragma once
// A player whose audio is the clock: while it plays, the position moves on
// `rate` seconds of audio per second, up to the end. No device, so a
// benchmark's figures hold only the page's own work. Main thread only.
#include "core/audio_playback_service.h"

#include <chrono>
#include <functional>

namespace quorvel::bench {

class ClockPlayback final : public IAudioPlaybackService {
public:
    explicit ClockPlayback(TimeSpan duration) : duration_(duration) {}

    bool IsLoaded() const override { return loaded_; }
    bool IsPlaying() const override;
    // Reports every read to `onPositionRead` first: the page's position loop
    // reads the position at the start of each tick.
    TimeSpan Position() const override;
    TimeSpan Duration() const override { return loaded_ ? duration_ : TimeSpan::Zero(); }
    std::optional<QString> Interruption() const override { return std::nullopt; }

    QCoro::Task<> LoadAsync(QString path) override;
    QCoro::Task<> PlayAsync() override;
    QCoro::Task<> PauseAsync() override;
    QCoro::Task<> SeekAsync(TimeSpan position) override;
    QCoro::Task<> UnloadAsync() override;

    double rate = 1;
    std::function<void()> onPositionRead;

private:
    using Clock = std::chrono::steady_clock;
    TimeSpan Now() const;

    TimeSpan duration_;
    bool loaded_ = false;
    bool playing_ = false;
    // While playing, the position is `from_` plus the time since `since_`.
    TimeSpan from_;
    Clock::time_point since_;
};

}  // namespace quorvel::bench
