#pragma once
// The release API client's answer to the update service.
#include "update/latest_release_response.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace quorvel::update {

// Outcome of one request to the release service.
enum class ReleaseApiStatus : std::int32_t {
    Success = 0,
    BadRequest = 1,
    NotFound = 2,
    Throttled = 3,
    ServiceUnavailable = 4,
    Failed = 5,
};

struct ReleaseApiResult {
    ReleaseApiStatus Status = ReleaseApiStatus::Success;
    std::shared_ptr<const LatestReleaseResponse> Release;  // with Success only
    QString Message;
    std::optional<QDateTime> RetryAfterUtc;  // with Throttled, when known
    bool UsedCachedResponse = false;
};

}  // namespace quorvel::update
