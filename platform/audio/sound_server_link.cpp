#include "platform/audio/sound_server_link.h"

#include <QDeadlineTimer>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>

#include <algorithm>
#include <utility>

namespace quorvel::platform {
namespace {

const SoundServerDefaults Unreachable{SoundServerAnswer::Unreachable, {}, {}};
const SoundServerDefaults Silent{SoundServerAnswer::Silent, {}, {}};
// What one look at the connection runs: reading, then what the reading queued.
constexpr int PassesOfALook = 4;

}  // namespace

SoundServerLink::SoundServerLink() : loop_(pa_mainloop_new()) {}

SoundServerLink::~SoundServerLink() {
    Drop();
    if (loop_) pa_mainloop_free(loop_);
}

void SoundServerLink::OnServerInfo(pa_context*, const pa_server_info* info, void* userdata) {
    auto* link = static_cast<SoundServerLink*>(userdata);
    link->replied_ = true;
    link->reply_ = info ? SoundServerDefaults{SoundServerAnswer::Given,
                                              QByteArray(info->default_sink_name ? info->default_sink_name : ""),
                                              QByteArray(info->default_source_name ? info->default_source_name : "")}
                        : Unreachable;
}

SoundServerDefaults SoundServerLink::AskDefaults(std::chrono::milliseconds within) {
    if (!loop_) return Unreachable;
    if (stalled_) {
        if (!RunUntil(std::chrono::milliseconds(0), [this] { return Settled(); })) return Silent;
        // Answered at last, or gone: the answer is stale, so ask again.
        stalled_ = false;
        if (pending_) pa_operation_unref(std::exchange(pending_, nullptr));
    }
    const QDeadlineTimer deadline(within);
    const auto left = [&] { return std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0)); };
    if (context_ && !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
        Drop();
        connectingLate_ = false;
    }
    if (!context_ && !Connect()) return Unreachable;
    const auto connected = [this] {
        const pa_context_state_t state = pa_context_get_state(context_);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    };
    // A first connection can take long on a busy machine, and proves
    // nothing: the caller goes by Qt Multimedia's default meanwhile, and
    // the next question only looks whether it is made.
    if (!RunUntil(connectingLate_ ? std::chrono::milliseconds(0) : left(), connected)) {
        connectingLate_ = true;
        return Unreachable;
    }
    connectingLate_ = false;
    if (pa_context_get_state(context_) != PA_CONTEXT_READY) {
        Drop();
        return Unreachable;
    }
    replied_ = false;
    pending_ = pa_context_get_server_info(context_, &OnServerInfo, this);
    if (!pending_) {
        Drop();
        return Unreachable;
    }
    if (!RunUntil(left(), [this] { return Settled(); })) {
        stalled_ = true;
        return Silent;
    }
    pa_operation_unref(std::exchange(pending_, nullptr));
    if (!replied_) {
        Drop();
        return Unreachable;
    }
    return reply_;
}

bool SoundServerLink::Connect() {
    context_ = pa_context_new(pa_mainloop_get_api(loop_), "Quorvel");
    if (!context_) return false;
    // The server the environment names, as for Qt Multimedia; never one started for us.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        Drop();
        return false;
    }
    return true;
}

void SoundServerLink::Drop() {
    if (pending_) {
        pa_operation_cancel(pending_);
        pa_operation_unref(std::exchange(pending_, nullptr));
    }
    if (!context_) return;
    pa_context_disconnect(context_);
    pa_context_unref(std::exchange(context_, nullptr));
}

bool SoundServerLink::Settled() const {
    if (!context_ || !pending_) return true;
    return replied_ || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_));
}

template <typename Done>
bool SoundServerLink::RunUntil(std::chrono::milliseconds within, Done done) {
    const QDeadlineTimer deadline(within);
    for (int looks = 0; !done();) {
        const qint64 left = std::max<qint64>(deadline.remainingTime(), 0);
        if (left == 0 && looks++ == PassesOfALook) return false;
        if (pa_mainloop_prepare(loop_, static_cast<int>(left * 1000)) < 0 || pa_mainloop_poll(loop_) < 0 ||
            pa_mainloop_dispatch(loop_) < 0)
            return done();
    }
    return true;
}

}  // namespace quorvel::platform
