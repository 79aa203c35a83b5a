#pragma once
// The OpenMP spin count that every program of the speech service runs with
// unless its user chose a wait (core/openmp_wait.cpp says how and why).

namespace quorvel {

// The environment entry the program starts itself again with.
inline constexpr char OpenMpSpinCountSetting[] = "GOMP_SPINCOUNT=3000";

}  // namespace quorvel
