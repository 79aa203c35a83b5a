#pragma once
// A player whose output lives on an audio device thread of its own (see
// AudioDeviceThread): every call hands its step to that thread and waits for
// it with a bound, so the main thread never waits for ever on an output or a
// sound server that went away. A thread that does not answer is given up
// with its player, which then reports no answer as its fault; the next start
// opens the audio again on a new thread, at the time last known. Main thread
// only.
#include "core/audio_device_thread.h"
#include "core/audio_player.h"

#include <QAudioDevice>

#include <functional>
#include <memory>

namespace quorvel {

class ThreadedAudioPlayer final : public AudioPlayer {
public:
    static constexpr auto NoAnswerText = "The audio output does not answer.";

    // Opens the audio with `open` on a thread of its own: now, and again
    // after a thread is given up.
    using Opening = std::function<AudioPlayerCreation()>;
    static AudioPlayerCreation Create(Opening open,
                                      std::chrono::milliseconds bound = AudioDeviceThread::AnswerBound);
    // WavAudioPlayer::FromUrl and FromUrlOn, each on such a thread.
    static AudioPlayerCreation FromUrl(const QUrl& url);
    static AudioPlayerCreation FromUrlOn(const QUrl& url, const QAudioDevice& device);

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
    ThreadedAudioPlayer(Opening open, std::chrono::milliseconds bound);

    // Opens the audio on a new thread; its error, if any.
    std::optional<platform::AudioError> OpenOnNewThread();
    // The player, opened again if its thread was given up; false, with the
    // fault set, when that fails.
    bool Ready();
    // Runs `call` with the player on its thread; none when it does not answer.
    template <typename F>
    auto Ask(F call) const -> std::optional<std::invoke_result_t<F&, AudioPlayer&>>;

    Opening open_;
    std::chrono::milliseconds bound_;
    std::unique_ptr<AudioDeviceThread> thread_;
    // Lives on thread_: made, called and destroyed there.
    std::shared_ptr<AudioPlayer> player_;
    double duration_ = 0;
    // The time the player last told, or was given.
    mutable double time_ = 0;
    std::optional<QString> fault_;
};

}  // namespace quorvel
