/*
 * Plays one file at a time: the asynchronous operations each hand one private step to the main
 * thread and await it. The steps share player_, and a non-null player_ is what counts as loaded. A
 * load has to come before play, while pause, seek and unload do nothing without a player. A load
 * that fails at opening or preparing drops its player and deactivates the session again.
 */
#include "core/qt_audio_playback_service.h"

#include "base/error_text.h"
#include "core/audio_service_failure.h"
#include "core/player_time.h"
#include "core/threaded_audio_player.h"
#include "platform/device/main_thread.h"
#include "base/errors.h"

#include <QFileInfo>

#include <algorithm>

namespace quorvel {
namespace {

using platform::MainThread;

}  // namespace

QtAudioPlaybackService::QtAudioPlaybackService()
    : QtAudioPlaybackService(platform::AudioSession::SharedInstance(), ThreadedAudioPlayer::Factory()) {}

QtAudioPlaybackService::QtAudioPlaybackService(platform::AudioSession& sharedSession,
                                                 AudioPlayerFactory createPlayer)
    : sharedSession_(sharedSession), createPlayer_(std::move(createPlayer)) {}

bool QtAudioPlaybackService::IsLoaded() const {
    return player_ != nullptr;
}

bool QtAudioPlaybackService::IsPlaying() const {
    return player_ && player_->Playing();
}

TimeSpan QtAudioPlaybackService::Position() const {
    return player_ ? PlayerSecondsToTimeSpan(player_->CurrentTime()) : TimeSpan::Zero();
}

TimeSpan QtAudioPlaybackService::Duration() const {
    return player_ ? PlayerSecondsToTimeSpan(player_->Duration()) : TimeSpan::Zero();
}

std::optional<QString> QtAudioPlaybackService::Interruption() const {
    // While the player still plays, no interruption is told, whatever its fault holds.
    if (!player_ || player_->Playing()) return std::nullopt;
    return player_->Fault();
}

QCoro::Task<> QtAudioPlaybackService::LoadAsync(QString path) {
    // Named first, as it owns a copy of the path: see the GCC 12 note in
    // platform/device/main_thread.h.
    auto step = MainThread::InvokeOnMainThreadAsync([this, path] { LoadStep(path); });
    co_await step;
}

QCoro::Task<> QtAudioPlaybackService::PlayAsync() {
    co_await MainThread::InvokeOnMainThreadAsync([this] { PlayStep(); });
}

QCoro::Task<> QtAudioPlaybackService::PauseAsync() {
    co_await MainThread::InvokeOnMainThreadAsync([this] { PauseStep(); });
}

QCoro::Task<> QtAudioPlaybackService::SeekAsync(TimeSpan position) {
    co_await MainThread::InvokeOnMainThreadAsync([this, position] { SeekStep(position); });
}

QCoro::Task<> QtAudioPlaybackService::UnloadAsync() {
    co_await MainThread::InvokeOnMainThreadAsync([this] { UnloadCore(); });
}

void QtAudioPlaybackService::UnloadCore() {
    if (!player_) return;
    // The player is stopped and destroyed before the session goes, so nothing still plays through
    // the session when it is deactivated.
    player_->Stop();
    player_.reset();
    DeactivateSession();
}

void QtAudioPlaybackService::DeactivateSession() {
    // A failed deactivation changes nothing for the next load.
    sharedSession_.SetActive(false, platform::AudioSessionSetActiveOptions::NotifyOthersOnDeactivation);
}

void QtAudioPlaybackService::LoadStep(const QString& path) {
    // Comes before the file check, so even a load of a missing file ends the previous playback.
    UnloadCore();
    if (!QFileInfo(path).isFile())
        throw FileNotFound(QStringLiteral("%1: %2").arg(QString::fromUtf8(FileNotFoundText), path).toStdString());

    EnterAudioSession(sharedSession_, platform::AudioSessionCategory::Playback,
                      {CategoryErrorPrefix, ActivationErrorPrefix});

    AudioPlayerCreation created = createPlayer_(QUrl::fromLocalFile(path));
    player_ = std::move(created.Player);
    // An error counts even when a player came with it.
    if (!player_ || created.Error) {
        const QString message = DescribeError(platform::DescriptionOf(created.Error), QString::fromUtf8(OpenFallbackText));
        player_.reset();
        // Called directly, because UnloadCore returns early once player_ is null and would leave
        // the session active.
        DeactivateSession();
        FailAudioOperation(message);
    }
    if (!player_->PrepareToPlay()) {
        // The fault is read first, as UnloadCore destroys the player that holds it.
        const QString message = WithCause(PrepareFailedText, player_->Fault());
        UnloadCore();
        FailAudioOperation(message);
    }
}

void QtAudioPlaybackService::PlayStep() {
    // Relies on FailAudioOperation not returning, since the next line dereferences player_.
    if (!player_) FailAudioOperation(QString::fromUtf8(NothingLoadedText));
    if (!player_->Play()) FailAudioOperation(WithCause(PlayFailedText, player_->Fault()));
}

void QtAudioPlaybackService::PauseStep() {
    if (player_) player_->Pause();
}

void QtAudioPlaybackService::SeekStep(TimeSpan position) {
    if (!player_) return;
    // Positions outside the audio move to its nearest end: with a duration of 10 seconds, -2
    // becomes 0 and 12 becomes 10.
    const double seconds = std::clamp(TimeSpanToPlayerSeconds(position), 0.0, player_->Duration());
    player_->SetCurrentTime(seconds);
}

}  // namespace quorvel
