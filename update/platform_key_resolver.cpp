/*
 * Maps an operating system and architecture to a platform key, settling the architecture first so
 * that each system only has to choose between two keys.
 */
#include "update/platform_key_resolver.h"

namespace quorvel::update {

PlatformResolution PlatformKeyResolver::Resolve(PlatformOperatingSystem operatingSystem,
                                                Architecture architecture) {
    const bool x64 = architecture == Architecture::X64;
    const bool arm64 = architecture == Architecture::Arm64;
    // Past this line, not x64 means Arm64; the conditionals below rely on it.
    if (!x64 && !arm64) return PlatformResolution::Unsupported();

    switch (operatingSystem) {
    case PlatformOperatingSystem::Windows:
        return {true, (x64 ? WindowsX64PlatformKey : WindowsArm64PlatformKey).toString()};
    case PlatformOperatingSystem::MacOS:
        return {true, (x64 ? MacOSX64PlatformKey : MacOSArm64PlatformKey).toString()};
    case PlatformOperatingSystem::Linux:
        return {true, (x64 ? LinuxX64PlatformKey : LinuxArm64PlatformKey).toString()};
    // Catches Unknown as well as numbers cast from outside the enumeration.
    default:
        return PlatformResolution::Unsupported();
    }
}

}  // namespace quorvel::update
