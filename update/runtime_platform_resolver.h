#pragma once
// The platform resolution of this build: operating system and architecture
// are fixed when the program is compiled, so every call answers the same.
#include "update/i_platform_resolver.h"
#include "update/platform_key_resolver.h"

namespace quorvel::update {

class RuntimePlatformResolver : public IPlatformResolver {
public:
    RuntimePlatformResolver() = default;

    PlatformResolution ResolveCurrent() override;

    static PlatformOperatingSystem ResolveOperatingSystem();
    // The architecture the process was built for.
    static Architecture ProcessArchitecture();
};

}  // namespace quorvel::update
