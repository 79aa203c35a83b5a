/*
 * Keeps release cache entries as JSON text in a key-value store and reads them back. Saving and
 * reading build the same hashed key from the product code, platform key and channel, and a read
 * then compares those values with the ones inside the entry. Text that does not parse counts as a
 * miss, while errors of the store itself reach the caller.
 */
#include "app/startup/preferences_release_cache_store.h"

#include "app/startup/update_adapter_texts.h"
#include "base/errors.h"
#include "update/json_error.h"
#include "update/release_json.h"
#include "update/text_checks.h"

#include <QCryptographicHash>

namespace quorvel::services::updates {

PreferencesReleaseCacheStore::PreferencesReleaseCacheStore()
    : PreferencesReleaseCacheStore(platform::Preferences::Default()) {}

PreferencesReleaseCacheStore::PreferencesReleaseCacheStore(platform::Preferences& preferences)
    : preferences_(preferences) {}

QCoro::Task<std::optional<update::ReleaseCacheEntry>> PreferencesReleaseCacheStore::GetAsync(
    std::optional<QString> productCode, std::optional<QString> platformKey, std::optional<QString> channel,
    std::stop_token token) {
    if (token.stop_requested()) throw OperationCanceled();
    const QString key = BuildKey(productCode, platformKey, channel);
    if (!preferences_.ContainsKey(key)) co_return std::nullopt;
    const QString text = preferences_.Get(key, QString());

    std::optional<update::ReleaseCacheEntry> entry;
    try {
        entry = update::CacheEntryFromJson(update::ParseJsonText(text.toUtf8()));
    } catch (const update::JsonError&) {
        // An unreadable entry is no entry; the next save replaces it.
        co_return std::nullopt;
    }
    // The key alone is not enough: BuildKey turns a missing value into empty text, so a channel of
    // none and an empty channel share one key. Comparing the entry's own values tells them apart.
    if (!entry || !update::SameText(entry->ProductCode, productCode) ||
        !update::SameText(entry->Platform, platformKey) || !update::SameText(entry->Channel, channel))
        co_return std::nullopt;
    co_return entry;
}

QCoro::Task<> PreferencesReleaseCacheStore::SaveAsync(update::ReleaseCacheEntry entry, std::stop_token token) {
    if (token.stop_requested()) throw OperationCanceled();
    // The key comes from the entry itself, so an entry cannot be filed under values it does not
    // name.
    const QString key = BuildKey(entry.ProductCode, entry.Platform, entry.Channel);
    preferences_.Set(key, QString::fromUtf8(update::ToJson(entry)));
    co_return;
}

QString PreferencesReleaseCacheStore::BuildKey(const std::optional<QString>& productCode,
                                               const std::optional<QString>& platformKey,
                                               const std::optional<QString>& channel) {
    // The separator keeps "ab" with "c" apart from "a" with "bc". Changing the order, the
    // separator or the hash leaves stored entries unreachable under their old keys.
    const QString keyText = productCode.value_or(QString()) + ReleaseCacheKeySeparator +
                            platformKey.value_or(QString()) + ReleaseCacheKeySeparator + channel.value_or(QString());
    const QByteArray digest = QCryptographicHash::hash(keyText.toUtf8(), QCryptographicHash::Sha256);
    return ReleaseCacheKeyPrefix.toString() + QString::fromLatin1(digest.toHex().toUpper());
}

}  // namespace quorvel::services::updates
