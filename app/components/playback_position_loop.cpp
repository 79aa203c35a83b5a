#include "app/components/playback_position_loop.h"

#include <QTimer>
#include <qcorotimer.h>

namespace quorvel::components::pages {

QCoro::Task<> TrackPlaybackPosition(std::stop_token token, std::function<PlaybackSample()> read,
                                    std::function<QCoro::Task<>(PlaybackSample)> apply,
                                    std::chrono::milliseconds period) {
    QTimer timer;
    timer.start(period);
    // A stop wakes the pending wait at once, so the loop ends on the next turn
    // of the event loop instead of a period later.
    std::stop_callback wake(token, [&timer] { timer.start(0); });
    try {
        for (;;) {
            co_await qCoro(timer).waitForTimeout();
            if (token.stop_requested()) co_return;
            const auto sample = read();
            co_await apply(sample);
            if (!sample.IsPlaying) co_return;
        }
    } catch (...) {
        // Ends silently: the page keeps what the last update stored.
    }
}

}  // namespace quorvel::components::pages
