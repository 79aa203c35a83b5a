#pragma once
// The update service's answer to the pages. Once handed out it is shared and
// never changed.
#include "update/latest_release_response.h"
#include "update/update_check_status.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace quorvel::update {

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
