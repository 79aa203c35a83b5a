#pragma once
// Gives the platform resolution of the running program.
#include "update/platform_resolution.h"

namespace quorvel::update {

class IPlatformResolver {
public:
    virtual ~IPlatformResolver() = default;
    virtual PlatformResolution ResolveCurrent() = 0;
};

}  // namespace quorvel::update
