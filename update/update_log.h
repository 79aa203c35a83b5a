#pragma once
// The update library's logging categories: the release API client's
// warnings, the HTTP client's failed exchanges with their cause, and checks
// that failed for any other reason.
#include <QLoggingCategory>

namespace quorvel::update {

Q_DECLARE_LOGGING_CATEGORY(ReleaseManagerApiClientLog)
Q_DECLARE_LOGGING_CATEGORY(HttpClientLog)
Q_DECLARE_LOGGING_CATEGORY(UpdateServiceLog)

}  // namespace quorvel::update
