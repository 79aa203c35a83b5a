#pragma once
// Outcome of one request to the release service.
#include <cstdint>

namespace quorvel::update {

enum class ReleaseApiStatus : std::int32_t {
    Success = 0,
    BadRequest = 1,
    NotFound = 2,
    Throttled = 3,
    ServiceUnavailable = 4,
    Failed = 5,
};

}  // namespace quorvel::update
