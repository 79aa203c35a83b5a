#pragma once
// The update service's answer to the pages. Once handed out it is shared and
// never changed.
#include "update/latest_release_response.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace quorvel::update {

// Outcome of one update check.
enum class UpdateCheckStatus : std::int32_t {
    UpdateAvailable = 0,
    UpToDate = 1,
    UnsupportedPlatform = 2,
    ReleaseNotFound = 3,
    TemporarilyUnavailable = 4,
    Failed = 5,
};

struct UpdateCheckResult {
    UpdateCheckStatus Status = UpdateCheckStatus::UpdateAvailable;
    std::shared_ptr<const LatestReleaseResponse> Release;
    QString InstalledVersion;
    std::optional<QString> PlatformKey;
    QString Message;
    std::optional<QDateTime> RetryAfterUtc;

    // Every check lets the application go on; there is nothing to store.
    bool CanContinue() const { return true; }
};

}  // namespace quorvel::update
