#pragma once
// The release cache in the preferences store: one JSON text per product
// code, platform key and channel, under a fixed prefix and the upper-case
// hexadecimal SHA-256 of the three values. All work happens before the
// returned task is handed back; the token is looked at once, first.
#include "update/i_release_cache_store.h"

#include "platform/device/preferences.h"

namespace quorvel::services::updates {

class PreferencesReleaseCacheStore : public update::IReleaseCacheStore {
public:
    // Over the application's own preferences store.
    PreferencesReleaseCacheStore();
    // Over another store (tests use one in a temporary file).
    explicit PreferencesReleaseCacheStore(platform::Preferences& preferences);

    // None when the key is absent, the text is JSON null or unreadable, or
    // the entry names other values (compared ordinally, none only with none).
    QCoro::Task<std::optional<update::ReleaseCacheEntry>> GetAsync(std::optional<QString> productCode,
                                                                   std::optional<QString> platformKey,
                                                                   std::optional<QString> channel,
                                                                   std::stop_token token) override;
    // Replaces whatever is stored under the entry's own three values; a
    // failing store throws and leaves the earlier text.
    QCoro::Task<> SaveAsync(update::ReleaseCacheEntry entry, std::stop_token token) override;

private:
    static QString BuildKey(const std::optional<QString>& productCode, const std::optional<QString>& platformKey,
                            const std::optional<QString>& channel);

    platform::Preferences& preferences_;
};

}  // namespace quorvel::services::updates
