#pragma once
// What the recorder and player services share when a step fails: the failure
// is an invalid operation, and entering the audio session fails with one of
// the service's own prefixes before the session's description.
#include "platform/audio/audio_session.h"

#include <QString>

#include <optional>

namespace quorvel {

[[noreturn]] void FailAudioOperation(const QString& message);

// A step's fixed failure text, then the cause the platform gave, if any.
QString WithCause(const char* text, const std::optional<QString>& cause);

struct AudioSessionErrorPrefixes {
    const char* Category;
    const char* Activation;
};

// Sets the session's category, then activates it.
void EnterAudioSession(platform::AudioSession& session, platform::AudioSessionCategory category,
                       AudioSessionErrorPrefixes prefixes);

}  // namespace quorvel
