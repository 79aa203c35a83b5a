#pragma once
// The process-wide audio session shared by the recorder and the player: which
// kind of audio the application is doing, and whether it is active.
// Linux has no system audio session to negotiate with, so the session keeps
// the state for the services and never refuses; tests derive from it to make
// a step fail or to watch the calls. Main thread only.
#include "platform/audio/audio_error.h"

#include <optional>

namespace quorvel::platform {

enum class AudioSessionCategory { None, Record, Playback };

enum class AudioSessionSetActiveOptions : unsigned {
    None = 0,
    // Deactivating lets other applications' audio resume.
    NotifyOthersOnDeactivation = 1,
};

class AudioSession {
public:
    AudioSession() = default;
    AudioSession(const AudioSession&) = delete;
    AudioSession& operator=(const AudioSession&) = delete;
    virtual ~AudioSession() = default;

    // The one session of the process; the same object on every call.
    static AudioSession& SharedInstance();

    virtual std::optional<AudioError> SetCategory(AudioSessionCategory category);
    virtual std::optional<AudioError> SetActive(
        bool active, AudioSessionSetActiveOptions options = AudioSessionSetActiveOptions::None);

    AudioSessionCategory Category() const { return category_; }
    bool IsActive() const { return active_; }

private:
    AudioSessionCategory category_ = AudioSessionCategory::None;
    bool active_ = false;
};

}  // namespace quorvel::platform
