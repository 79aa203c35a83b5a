#pragma once
// The player raises no events, so while it plays its position is polled:
// every period the loop reads the position and the playing flag, hands them
// to `apply` and awaits it (the page's update through its dispatcher). It
// ends after the first reading that is not playing, or at its pending or next
// wait once the token is stopped; no update follows a stopped wait. Started
// and stopped on the main thread; a failure of `read` or `apply` ends it
// without a report. Nobody awaits it: the frame lives until the loop ends.
#include "core/time_span.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>

namespace quorvel::components::pages {

struct PlaybackSample {
    TimeSpan Position;
    bool IsPlaying = false;
    // Why it is not playing, when it stopped before the end.
    std::optional<QString> Interruption = std::nullopt;
};

inline constexpr std::chrono::milliseconds PlaybackPollPeriod{200};

QCoro::Task<> TrackPlaybackPosition(std::stop_token token, std::function<PlaybackSample()> read,
                                    std::function<QCoro::Task<>(PlaybackSample)> apply,
                                    std::chrono::milliseconds period = PlaybackPollPeriod);

}  // namespace quorvel::components::pages
