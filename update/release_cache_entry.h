#pragma once
// What the release cache keeps for one product code, platform key and
// channel: the release fetched last and its entity tag.
#include "update/latest_release_response.h"

#include <QString>

#include <memory>
#include <optional>

namespace quorvel::update {

struct ReleaseCacheEntry {
    std::optional<QString> ProductCode = QString();
    std::optional<QString> Platform = QString();
    std::optional<QString> Channel = QString();
    // Header form of the tag (quotes and weak marker included), none when the
    // 200 answer had no valid one.
    std::optional<QString> ETag;
    // Null only when the stored JSON said so.
    std::shared_ptr<const LatestReleaseResponse> Release = std::make_shared<LatestReleaseResponse>();
};

}  // namespace quorvel::update
