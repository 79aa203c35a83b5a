#pragma once
// Operating systems for which a platform key can be chosen.
#include <cstdint>

namespace quorvel::update {

enum class PlatformOperatingSystem : std::int32_t {
    Windows = 0,
    MacOS = 1,
    Linux = 2,
    Unknown = 3,
};

}  // namespace quorvel::update
