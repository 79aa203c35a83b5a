#pragma once
// Outcome of one update check.
#include <cstdint>

namespace quorvel::update {

enum class UpdateCheckStatus : std::int32_t {
    UpdateAvailable = 0,
    UpToDate = 1,
    UnsupportedPlatform = 2,
    ReleaseNotFound = 3,
    TemporarilyUnavailable = 4,
    Failed = 5,
};

}  // namespace quorvel::update
