#pragma once
// The release API client's answer to the update service.
#include "update/latest_release_response.h"
#include "update/release_api_status.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace quorvel::update {

struct ReleaseApiResult {
    ReleaseApiStatus Status = ReleaseApiStatus::Success;
    std::shared_ptr<const LatestReleaseResponse> Release;  // with Success only
    QString Message;
    std::optional<QDateTime> RetryAfterUtc;  // with Throttled, when known
    bool UsedCachedResponse = false;
};

}  // namespace quorvel::update
