#pragma once
// IAudioPlaybackService over the shared audio session and a player of the
// default output of the moment, whose output lives on a thread of its own.
// Every step that changes the player or the session runs on the main thread;
// the properties read the player where they are called.
#include "core/audio_playback_service.h"
#include "core/audio_player.h"
#include "platform/audio/audio_session.h"

#include <memory>

namespace quorvel {

class QtAudioPlaybackService final : public IAudioPlaybackService {
public:
    // Followed by ": " and the path.
    static constexpr auto FileNotFoundText = "The audio file was not found";
    static constexpr auto CategoryErrorPrefix = "The audio session cannot be set up for playback: ";
    static constexpr auto ActivationErrorPrefix = "The audio session cannot be activated for playback: ";
    static constexpr auto OpenFallbackText = "The audio file cannot be opened.";
    static constexpr auto PrepareFailedText = "Playback cannot be prepared.";
    static constexpr auto NothingLoadedText = "No audio is loaded.";
    static constexpr auto PlayFailedText = "Playback did not start.";

    // The running system: the shared session and the default audio output,
    // through ThreadedAudioPlayer.
    QtAudioPlaybackService();
    QtAudioPlaybackService(platform::AudioSession& sharedSession, AudioPlayerFactory createPlayer);

    bool IsLoaded() const override;
    bool IsPlaying() const override;
    TimeSpan Position() const override;
    TimeSpan Duration() const override;
    std::optional<QString> Interruption() const override;

    QCoro::Task<> LoadAsync(QString path) override;
    QCoro::Task<> PlayAsync() override;
    QCoro::Task<> PauseAsync() override;
    QCoro::Task<> SeekAsync(TimeSpan position) override;
    QCoro::Task<> UnloadAsync() override;

private:
    void UnloadCore();
    void DeactivateSession();
    void LoadStep(const QString& path);
    void PlayStep();
    void PauseStep();
    void SeekStep(TimeSpan position);

    platform::AudioSession& sharedSession_;
    AudioPlayerFactory createPlayer_;
    std::unique_ptr<AudioPlayer> player_;
};

}  // namespace quorvel
