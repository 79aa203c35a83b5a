#pragma once
// A recorder whose input lives on an audio device thread of its own (see
// AudioDeviceThread): every call hands its step to that thread and waits for
// it with a bound, so the main thread never waits for ever on an input or a
// sound server that went away. A thread that does not answer is given up
// with its recorder: the recording ends there, its file as the crash-safe
// writer left it (open-ended, readable), and no answer is its fault. The
// recorders of one owner share a thread (AudioDeviceThreads). Main thread
// only.
#include "core/audio_device_thread.h"
#include "core/audio_recorder.h"

#include <memory>

namespace quorvel {

class ThreadedAudioRecorder final : public AudioRecorder {
public:
    static constexpr auto NoAnswerText = "The audio input does not answer.";

    // Makes the recorder with `create` on a thread of `threads`.
    using Making = std::function<AudioRecorderCreation()>;
    static AudioRecorderCreation CreateWith(Making create, std::shared_ptr<AudioDeviceThreads> threads);
    // PcmAudioRecorder::Create, the recorders of each factory sharing their threads.
    static AudioRecorderFactory Factory();

    ~ThreadedAudioRecorder() override;

    bool PrepareToRecord() override;
    bool Record() override;
    bool Recording() const override;
    void Stop() override;
    std::optional<QString> Fault() const override;

private:
    explicit ThreadedAudioRecorder(std::shared_ptr<AudioDeviceThread> thread) : thread_(std::move(thread)) {}

    std::shared_ptr<AudioDeviceThread> thread_;
    // Lives on thread_: made, called and destroyed there.
    std::shared_ptr<AudioRecorder> recorder_;
};

}  // namespace quorvel
