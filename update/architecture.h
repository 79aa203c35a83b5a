#pragma once
// Processor architectures a process can be built for. Only X64 and Arm64 have
// platform keys; the others exist so that a build for them resolves to none.
#include <cstdint>

namespace quorvel::update {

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

}  // namespace quorvel::update
