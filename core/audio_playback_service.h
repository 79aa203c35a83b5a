#pragma once
// The audio player: one file at a time, loaded, played, paused, moved about
// and unloaded. It raises no events; callers poll IsPlaying and Position.
#include "core/time_span.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace quorvel {

class IAudioPlaybackService {
public:
    virtual ~IAudioPlaybackService() = default;

    // Read on the caller's thread, unsynchronised with the steps below.
    virtual bool IsLoaded() const = 0;
    virtual bool IsPlaying() const = 0;
    virtual TimeSpan Position() const = 0;
    virtual TimeSpan Duration() const = 0;
    // Why the audio is not playing although it was to play: it stopped
    // before its end, or did not start, because the output or the sound
    // server went away. None while it plays, without audio, and from a start
    // that works until the next failure.
    virtual std::optional<QString> Interruption() const = 0;

    // Each runs its step on the main thread; a failure, InvalidOperation or
    // (loading a missing file) FileNotFound, arrives at the await.
    virtual QCoro::Task<> LoadAsync(QString path) = 0;
    virtual QCoro::Task<> PlayAsync() = 0;
    virtual QCoro::Task<> PauseAsync() = 0;
    // Clamped to the audio: below zero to zero, past the end to the end.
    virtual QCoro::Task<> SeekAsync(TimeSpan position) = 0;
    virtual QCoro::Task<> UnloadAsync() = 0;
};

}  // namespace quorvel
