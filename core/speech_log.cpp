/*
 * Defines the category object behind the header's declaration, under the name "quorvel.speech".
 */
#include "core/speech_log.h"

namespace quorvel {

Q_LOGGING_CATEGORY(SpeechLog, "quorvel.speech")

}  // namespace quorvel
