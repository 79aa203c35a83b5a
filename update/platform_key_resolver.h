#pragma once
// Chooses the release service's platform key for an operating system and a
// processor architecture. Stateless; safe from any thread.
#include "update/platform_resolution.h"

#include <QStringView>

#include <cstdint>

namespace quorvel::update {

// Operating systems for which a platform key can be chosen.
enum class PlatformOperatingSystem : std::int32_t {
    Windows = 0,
    MacOS = 1,
    Linux = 2,
    Unknown = 3,
};

// Processor architectures a process can be built for. Only X64 and Arm64 have
// platform keys; the others exist so that a build for them resolves to none.
enum class Architecture : std::int32_t {
    X86 = 0,
    X64 = 1,
    Arm = 2,
    Arm64 = 3,
    Wasm = 4,
    S390x = 5,
    LoongArch64 = 6,
    Armv6 = 7,
    Ppc64le = 8,
    RiscV64 = 9,
};

// The release service's platform identifiers, one per supported pair of
// operating system and architecture. They must match the service's.
inline constexpr QStringView WindowsX64PlatformKey = u"windows-x64";
inline constexpr QStringView WindowsArm64PlatformKey = u"windows-arm64";
inline constexpr QStringView MacOSX64PlatformKey = u"macos-x64";
inline constexpr QStringView MacOSArm64PlatformKey = u"macos-arm64";
inline constexpr QStringView LinuxX64PlatformKey = u"linux-x64";
inline constexpr QStringView LinuxArm64PlatformKey = u"linux-arm64";

class PlatformKeyResolver {
public:
    PlatformKeyResolver() = delete;

    // Unsupported() for any system or architecture without a key, numbers
    // outside the enumerations included.
    static PlatformResolution Resolve(PlatformOperatingSystem operatingSystem,
                                      Architecture architecture);
};

}  // namespace quorvel::update
