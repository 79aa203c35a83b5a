#pragma once
// Chooses the release service's platform key for an operating system and a
// processor architecture. Stateless; safe from any thread.
#include "update/architecture.h"
#include "update/platform_operating_system.h"
#include "update/platform_resolution.h"

namespace quorvel::update {

class PlatformKeyResolver {
public:
    PlatformKeyResolver() = delete;

    // Unsupported() for any system or architecture without a key, numbers
    // outside the enumerations included.
    static PlatformResolution Resolve(PlatformOperatingSystem operatingSystem,
                                      Architecture architecture);
};

}  // namespace quorvel::update
