#include "platform/audio/audio_session.h"

namespace quorvel::platform {

AudioSession& AudioSession::SharedInstance() {
    static AudioSession shared;
    return shared;
}

std::optional<AudioError> AudioSession::SetCategory(AudioSessionCategory category) {
    category_ = category;
    return std::nullopt;
}

std::optional<AudioError> AudioSession::SetActive(bool active, AudioSessionSetActiveOptions) {
    active_ = active;
    return std::nullopt;
}

}  // namespace quorvel::platform
