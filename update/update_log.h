#pragma once
// The update library's one logging category; only the release API client
// writes to it, and only warnings.
#include <QLoggingCategory>

namespace quorvel::update {

Q_DECLARE_LOGGING_CATEGORY(ReleaseManagerApiClientLog)

}  // namespace quorvel::update
