#pragma once
// The update library's logging categories: the release API client's
// warnings, and the HTTP client's failed exchanges with their cause.
#include <QLoggingCategory>

namespace quorvel::update {

Q_DECLARE_LOGGING_CATEGORY(ReleaseManagerApiClientLog)
Q_DECLARE_LOGGING_CATEGORY(HttpClientLog)

}  // namespace quorvel::update
