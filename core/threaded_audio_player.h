#pragma once
// A player whose output lives on an audio device thread of its own (see
// AudioDeviceThread): every call hands its step to that thread and waits for
// it with a bound, so the main thread never waits for ever on an output or a
// sound server that went away. A thread that does not answer is given up
// with its player, which then reports no answer as its fault; the next start
// opens the audio again on a new thread, at the time last known. The players
// of one owner share a thread (AudioDeviceThreads). Main thread only.
#include "core/audio_device_thread.h"
#include "core/audio_player.h"

#include <QAudioDevice>

#include <functional>
#include <memory>

namespace quorvel {

class ThreadedAudioPlayer final : public AudioPlayer {
public:
    static constexpr auto NoAnswerText = "The audio output does not answer.";

    // Opens the audio with `open` on a thread of `threads`: now, and again
    // on a new one after a thread is given up.
    using Opening = std::function<AudioPlayerCreation()>;
    static AudioPlayerCreation Create(Opening open, std::shared_ptr<AudioDeviceThreads> threads);
    // WavAudioPlayer::FromUrl and FromUrlOn, the players of each factory
    // sharing their threads.
    static AudioPlayerFactory Factory();
    static AudioPlayerFactory FactoryOn(const QAudioDevice& device);

    ~ThreadedAudioPlayer() override;

    bool PrepareToPlay() override;
    bool Play() override;
    void Pause() override;
    void Stop() override;

    bool Playing() const override;
    std::optional<QString> Fault() const override;
    double CurrentTime() const override;
    void SetCurrentTime(double seconds) override;
    double Duration() const override { return duration_; }

private:
    ThreadedAudioPlayer(Opening open, std::shared_ptr<AudioDeviceThreads> threads);

    // Opens the audio on the current thread of threads_; its error, if any.
    std::optional<platform::AudioError> Open();
    // The player, opened again if its thread was given up; false, with the
    // fault set, when that fails.
    bool Ready();
    // Runs `call` with the player on its thread; none when it does not answer.
    template <typename F>
    auto Ask(F call) const -> std::optional<std::invoke_result_t<F&, AudioPlayer&>>;

    Opening open_;
    std::shared_ptr<AudioDeviceThreads> threads_;
    std::shared_ptr<AudioDeviceThread> thread_;
    // Lives on thread_: made, called and destroyed there.
    std::shared_ptr<AudioPlayer> player_;
    double duration_ = 0;
    // The time the player last told, or was given.
    mutable double time_ = 0;
    std::optional<QString> fault_;
};

}  // namespace quorvel
