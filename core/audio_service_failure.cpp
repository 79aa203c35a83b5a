/*
 * Turns a failed audio session step into an InvalidOperation whose message is that step's prefix
 * followed by the session's own description.
 */
#include "core/audio_service_failure.h"

#include "base/error_text.h"
#include "base/errors.h"
#include "platform/audio/audio_error.h"

namespace quorvel {

void FailAudioOperation(const QString& message) { throw InvalidOperation(message.toStdString()); }

QString WithCause(const char* text, const std::optional<QString>& cause) {
    // Without a cause the text stands alone, with no trailing space.
    return cause ? QString::fromUtf8(text) + QLatin1Char(' ') + *cause : QString::fromUtf8(text);
}

void EnterAudioSession(platform::AudioSession& session, platform::AudioSessionCategory category,
                       AudioSessionErrorPrefixes prefixes) {
    if (auto error = session.SetCategory(category))
        FailAudioOperation(QString::fromUtf8(prefixes.Category) + DescribeError(platform::DescriptionOf(error)));
    // Reached only once the category is set, because FailAudioOperation throws and never returns.
    if (auto error = session.SetActive(true))
        FailAudioOperation(QString::fromUtf8(prefixes.Activation) + DescribeError(platform::DescriptionOf(error)));
}

}  // namespace quorvel
