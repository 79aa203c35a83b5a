/*
 * Maps Qt's compile-time platform macros to an operating system and an architecture and lets
 * PlatformKeyResolver turn the pair into a resolution.
 */
#include "update/runtime_platform_resolver.h"

#include "update/platform_key_resolver.h"

#include <QtGlobal>

namespace quorvel::update {

PlatformResolution RuntimePlatformResolver::ResolveCurrent() {
    return PlatformKeyResolver::Resolve(ResolveOperatingSystem(), ProcessArchitecture());
}

// The first matching branch is the only one compiled. An iOS build does not define Q_OS_MACOS and
// so ends at Unknown.
PlatformOperatingSystem RuntimePlatformResolver::ResolveOperatingSystem() {
#if defined(Q_OS_WIN)
    return PlatformOperatingSystem::Windows;
#elif defined(Q_OS_MACOS)
    return PlatformOperatingSystem::MacOS;
#elif defined(Q_OS_LINUX)
    return PlatformOperatingSystem::Linux;
#else
    return PlatformOperatingSystem::Unknown;
#endif
}

// The order matters for ARM: Qt defines Q_PROCESSOR_ARM on 64-bit ARM as well, so the 64-bit test
// must come first or such builds would answer Arm.
Architecture RuntimePlatformResolver::ProcessArchitecture() {
#if defined(Q_PROCESSOR_X86_64)
    return Architecture::X64;
#elif defined(Q_PROCESSOR_X86_32)
    return Architecture::X86;
#elif defined(Q_PROCESSOR_ARM_64)
    return Architecture::Arm64;
#elif defined(Q_PROCESSOR_ARM)
    return Architecture::Arm;
#elif defined(Q_PROCESSOR_S390_X)
    return Architecture::S390x;
#elif defined(Q_PROCESSOR_POWER_64)
    return Architecture::Ppc64le;
#elif defined(Q_PROCESSOR_RISCV_64)
    return Architecture::RiscV64;
#elif defined(Q_PROCESSOR_LOONGARCH_64)
    return Architecture::LoongArch64;
#elif defined(Q_PROCESSOR_WASM)
    return Architecture::Wasm;
#else
    return static_cast<Architecture>(-1);  // a processor without a platform key
#endif
}

}  // namespace quorvel::update
