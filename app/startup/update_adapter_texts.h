#pragma once
// Fixed texts of the application's update adapters. The cache key's prefix
// and separator must never change: entries stored under other keys would no
// longer be found.
#include <QChar>
#include <QStringView>

namespace quorvel::services::updates {

// No slash or backslash: the preferences store would read those as groups.
inline constexpr QStringView ReleaseCacheKeyPrefix = u"ReleaseCache_";
inline constexpr QChar ReleaseCacheKeySeparator = u'\x1F';

inline constexpr QStringView StoreEditionPlatformKey = u"app-store";
inline constexpr QStringView StoreEditionUpdateMessage =
    u"Updates for this edition come from the application store.";

}  // namespace quorvel::services::updates
