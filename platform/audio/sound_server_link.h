#pragma once
// A connection to the sound server (PulseAudio, as the environment names it)
// that asks it for its default output and input. Qt Multimedia 6.4 learns of
// a changed default only when that device itself changes: after
// `set-default-sink` to an output that was plugged in again, it keeps naming
// the old one. The connection is made at the first question and kept; it
// runs no thread, and nothing wakes between questions. A server that lets a
// question run out of time (it hangs) is not waited for again until it has
// answered: meanwhile every question is told "silent" at once. While the
// connection is not made yet the answer is "unreachable", the server's
// default unknown. Used by one thread at a time.
#include <QByteArray>

#include <chrono>

struct pa_mainloop;
struct pa_context;
struct pa_operation;
struct pa_server_info;

namespace quorvel::platform {

enum class SoundServerAnswer {
    Given,
    // No server runs, it refused us, or the connection is not made yet.
    Unreachable,
    // The server does not answer in time: it hangs.
    Silent,
};

struct SoundServerDefaults {
    SoundServerAnswer Answer = SoundServerAnswer::Given;
    // When given: the names by which Qt Multimedia identifies the devices
    // (QAudioDevice::id).
    QByteArray Output;
    QByteArray Input;
};

class SoundServerLink {
public:
    // Far above a question's round trip while the server answers, even on
    // a busy machine; short enough for a press to stay prompt.
    static constexpr std::chrono::milliseconds AnswerBound{150};

    SoundServerLink();
    ~SoundServerLink();
    SoundServerLink(const SoundServerLink&) = delete;
    SoundServerLink& operator=(const SoundServerLink&) = delete;

    SoundServerDefaults AskDefaults(std::chrono::milliseconds within = AnswerBound);

private:
    static void OnServerInfo(pa_context* context, const pa_server_info* info, void* userdata);

    bool Connect();
    void Drop();
    // Whether the question that ran out of time has come to an end.
    bool Settled() const;
    // Runs the loop until `done`, `within` or a failure of the loop itself;
    // with nothing left of `within`, only looks at what has arrived.
    template <typename Done>
    bool RunUntil(std::chrono::milliseconds within, Done done);

    pa_mainloop* loop_;
    pa_context* context_ = nullptr;
    pa_operation* pending_ = nullptr;
    bool replied_ = false;
    SoundServerDefaults reply_;
    // The last question ran out of time and has not ended.
    bool stalled_ = false;
    // The connection ran out of a question's time and is not made yet.
    bool connectingLate_ = false;
};

}  // namespace quorvel::platform
