#pragma once
// A player whose output lives on an audio device thread of its own (see
// AudioDeviceThread): every call hands its step to that thread and waits for
// it with a bound, so the main thread never waits long on an output or a
// sound server that went away or hangs. A player whose thread does not
// answer is let go (it is destroyed there once the thread answers again) and
// reports no answer as its fault; the next start opens the audio again, at
// the time last known, and fails at once while the thread still does not
// answer. The players of one owner share a thread. Main thread only.
#include "core/audio_device_texts.h"
#include "core/audio_device_thread.h"
#include "core/audio_player.h"

#include <QAudioDevice>

#include <functional>
#include <memory>

namespace quorvel {

class ThreadedAudioPlayer final : public AudioPlayer {
public:
    static constexpr auto NoAnswerText = OutputNoAnswerText;

    // Opens the audio with `open` on `thread`: now, and again after a player
    // was let go.
    using Opening = std::function<AudioPlayerCreation()>;
    static AudioPlayerCreation Create(Opening open, std::shared_ptr<AudioDeviceThread> thread);
    // WavAudioPlayer::FromUrl and FromUrlOn, the players of each factory
    // sharing their thread and their link to the sound server, which is
    // used on that thread only.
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
    ThreadedAudioPlayer(Opening open, std::shared_ptr<AudioDeviceThread> thread);

    // Opens the audio on the thread; its error, if any.
    std::optional<platform::AudioError> Open();
    // The player, opened again if it was let go; false, with the fault set,
    // when that fails.
    bool Ready();
    // Runs `call` with the player on its thread; none, with the player let
    // go, when it does not answer.
    template <typename F>
    auto Ask(F call) const -> std::optional<std::invoke_result_t<F&, AudioPlayer&>>;

    Opening open_;
    std::shared_ptr<AudioDeviceThread> thread_;
    // Lives on thread_: made, called and destroyed there. None once let go.
    mutable std::shared_ptr<AudioPlayer> player_;
    double duration_ = 0;
    // The time the player last told, or was given.
    mutable double time_ = 0;
    mutable std::optional<QString> fault_;
};

}  // namespace quorvel
