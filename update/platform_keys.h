#pragma once
// The release service's platform identifiers, one per supported pair of
// operating system and architecture. They must match the service's.
#include <QStringView>

namespace quorvel::update {

inline constexpr QStringView WindowsX64PlatformKey = u"windows-x64";
inline constexpr QStringView WindowsArm64PlatformKey = u"windows-arm64";
inline constexpr QStringView MacOSX64PlatformKey = u"macos-x64";
inline constexpr QStringView MacOSArm64PlatformKey = u"macos-arm64";
inline constexpr QStringView LinuxX64PlatformKey = u"linux-x64";
inline constexpr QStringView LinuxArm64PlatformKey = u"linux-arm64";

}  // namespace quorvel::update
