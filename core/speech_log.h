#pragma once
// The speech service's logging category: failures nobody is told about at
// the time (model provisioning) are logged here with their cause.
#include <QLoggingCategory>

namespace quorvel {

Q_DECLARE_LOGGING_CATEGORY(SpeechLog)

}  // namespace quorvel
