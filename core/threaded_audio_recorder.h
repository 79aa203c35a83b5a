#pragma once
// A recorder whose input lives on an audio device thread of its own (see
// AudioDeviceThread): every call hands its step to that thread and waits for
// it with a bound, so the main thread never waits long on an input or a
// sound server that went away or hangs. A recorder whose thread does not
// answer is let go: the recording ends there (it is destroyed once the
// thread answers again, its file as the crash-safe writer left it:
// open-ended, readable), and no answer is its fault. The recorders of one
// owner share a thread. Main thread only.
#include "core/audio_device_texts.h"
#include "core/audio_device_thread.h"
#include "core/audio_recorder.h"

#include <memory>

namespace quorvel {

class ThreadedAudioRecorder final : public AudioRecorder {
public:
    static constexpr auto NoAnswerText = InputNoAnswerText;

    // Makes the recorder with `create` on `thread`.
    using Making = std::function<AudioRecorderCreation()>;
    static AudioRecorderCreation CreateWith(Making create, std::shared_ptr<AudioDeviceThread> thread);
    // PcmAudioRecorder::Create, the recorders of each factory sharing their
    // thread and their link to the sound server, used on that thread only.
    static AudioRecorderFactory Factory();

    ~ThreadedAudioRecorder() override;

    bool PrepareToRecord() override;
    bool Record() override;
    bool Recording() const override;
    void Stop() override;
    std::optional<QString> Fault() const override;

private:
    explicit ThreadedAudioRecorder(std::shared_ptr<AudioDeviceThread> thread) : thread_(std::move(thread)) {}

    // Runs `call` with the recorder on its thread; none, with the recorder
    // let go, when it does not answer or was let go before.
    template <typename F>
    auto Ask(F call) const -> std::optional<std::invoke_result_t<F&, AudioRecorder&>>;

    std::shared_ptr<AudioDeviceThread> thread_;
    // Lives on thread_: made, called and destroyed there. None once let go.
    mutable std::shared_ptr<AudioRecorder> recorder_;
};

}  // namespace quorvel
