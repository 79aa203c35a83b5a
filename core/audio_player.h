#pragma once
// A player of one audio file: opened from a file location, prepared, then
// played, paused and moved about in seconds. When the audio ends it stops by
// itself and stays at the end; when its output fails it stops where the
// sound stopped. Main thread only, except the read-only members.
#include "platform/audio/audio_error.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;

    // Gets the output ready so that playing starts at once; false on failure.
    virtual bool PrepareToPlay() = 0;
    // Plays from the current time; false when playing does not start.
    virtual bool Play() = 0;
    // Stops playing and keeps the current time.
    virtual void Pause() = 0;
    // Stops playing and lets go of the output; the current time stays.
    virtual void Stop() = 0;

    virtual bool Playing() const = 0;
    // What went wrong last: why the last PrepareToPlay or Play failed, or why
    // playing stopped before the end of the audio (the output or the sound
    // server went away). None once a start works, until something fails.
    virtual std::optional<QString> Fault() const = 0;
    // Seconds from the start of the audio, within [0, Duration()].
    virtual double CurrentTime() const = 0;
    virtual void SetCurrentTime(double seconds) = 0;
    virtual double Duration() const = 0;
};

// An opening gives a player, an error, both or neither.
struct AudioPlayerCreation {
    std::unique_ptr<AudioPlayer> Player;
    std::optional<platform::AudioError> Error;
};

using AudioPlayerFactory = std::function<AudioPlayerCreation(const QUrl& url)>;

}  // namespace quorvel
