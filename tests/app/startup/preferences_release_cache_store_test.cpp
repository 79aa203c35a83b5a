#include "app/startup/preferences_release_cache_store.h"
#include "app/startup/update_adapter_texts.h"

#include "base/errors.h"
#include "support/event_loop.h"
#include "update/release_json.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

namespace quorvel::services::updates {
namespace {

using update::ReleaseCacheEntry;
using quorvel::test::wait;

ReleaseCacheEntry Entry(std::optional<QString> product, std::optional<QString> platform,
                        std::optional<QString> channel) {
    ReleaseCacheEntry entry;
    entry.ProductCode = std::move(product);
    entry.Platform = std::move(platform);
    entry.Channel = std::move(channel);
    entry.ETag = QStringLiteral("W/\"abc\"");
    auto release = std::make_shared<update::LatestReleaseResponse>();
    release->Version = QStringLiteral("1.2.3");
    entry.Release = release;
    return entry;
}

class PreferencesReleaseCacheStoreTest : public ::testing::Test {
protected:
    std::optional<ReleaseCacheEntry> Get(std::optional<QString> product, std::optional<QString> platform,
                                         std::optional<QString> channel, std::stop_token token = {}) {
        return wait(store.GetAsync(std::move(product), std::move(platform), std::move(channel), token));
    }
    void Save(ReleaseCacheEntry entry, std::stop_token token = {}) { wait(store.SaveAsync(std::move(entry), token)); }

    // What the file holds, read past the store.
    QStringList StoredKeys() const { return QSettings(path, QSettings::IniFormat).allKeys(); }

    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("preferences.ini"));
    platform::Preferences preferences{path};
    PreferencesReleaseCacheStore store{preferences};
};

TEST_F(PreferencesReleaseCacheStoreTest, KeyIsThePrefixAndTheUpperCaseDigestOfTheThreeValues) {
    Save(Entry(QStringLiteral("quorvel"), QStringLiteral("linux-x64"), QStringLiteral("stable")));
    const QByteArray digest = QCryptographicHash::hash(QStringLiteral("quorvel\x1Flinux-x64\x1Fstable").toUtf8(),
                                                       QCryptographicHash::Sha256);
    const QString expected = ReleaseCacheKeyPrefix.toString() + QString::fromLatin1(digest.toHex().toUpper());
    EXPECT_EQ(StoredKeys(), QStringList{expected});
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ReleaseCache_[0-9A-F]{64}$")).match(expected).hasMatch());
}

TEST_F(PreferencesReleaseCacheStoreTest, KeysDifferByCaseAndOrder) {
    const ReleaseCacheEntry entries[] = {
        Entry(QStringLiteral("q"), QStringLiteral("p"), QStringLiteral("c")),
        Entry(QStringLiteral("Q"), QStringLiteral("p"), QStringLiteral("c")),
        Entry(QStringLiteral("c"), QStringLiteral("p"), QStringLiteral("q")),
        Entry(QStringLiteral("q"), QStringLiteral("c"), QStringLiteral("p")),
    };
    for (const auto& entry : entries) Save(entry);
    EXPECT_EQ(StoredKeys().size(), 4);
    for (const auto& entry : entries) {
        const auto read = Get(entry.ProductCode, entry.Platform, entry.Channel);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->ProductCode, entry.ProductCode);
    }
}

TEST_F(PreferencesReleaseCacheStoreTest, RoundTripsEveryValueAcrossStores) {
    ReleaseCacheEntry sparse = Entry(QStringLiteral("q"), QStringLiteral("linux-x64"), QStringLiteral("stable"));
    sparse.ETag = std::nullopt;
    sparse.Release = std::make_shared<update::LatestReleaseResponse>();

    ReleaseCacheEntry full = Entry(QStringLiteral("q"), QStringLiteral("linux-x64"), QStringLiteral("beta, \"new\""));
    auto release = std::make_shared<update::LatestReleaseResponse>();
    release->ProductName = QStringLiteral("Quorvel, \u00e9dition \U0001F600; [x] = y \\ \"z\"");
    release->Changelog = QStringLiteral("line one\nline two\ttab");
    release->FileSizeBytes = 450000000;
    release->PublishedAtUtc = QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6), Qt::OffsetFromUTC, 3600);
    full.Release = release;

    for (const ReleaseCacheEntry& entry : {sparse, full}) {
        Save(entry);
        platform::Preferences reopened(path);
        PreferencesReleaseCacheStore later(reopened);
        const auto read = wait(later.GetAsync(entry.ProductCode, entry.Platform, entry.Channel, {}));
        ASSERT_TRUE(read);
        EXPECT_EQ(update::ToJson(*read).toStdString(), update::ToJson(entry).toStdString());
    }
}

TEST_F(PreferencesReleaseCacheStoreTest, NothingUsableStoredAnswersNone) {
    EXPECT_FALSE(Get(QStringLiteral("q"), QStringLiteral("p"), QStringLiteral("c")));

    Save(Entry(QStringLiteral("q"), QStringLiteral("p"), QStringLiteral("c")));
    const QString key = StoredKeys().value(0);
    const QString texts[] = {
        QStringLiteral("null"),
        QString(),
        QStringLiteral("not json"),
        QStringLiteral("[1,2]"),
        QStringLiteral("{\"productCode\":7}"),
        // Stored under the key of q/p/c but naming other values.
        QString::fromUtf8(update::ToJson(Entry(QStringLiteral("Q"), QStringLiteral("p"), QStringLiteral("c")))),
        QString::fromUtf8(update::ToJson(Entry(QStringLiteral("q"), QStringLiteral("P"), QStringLiteral("c")))),
        QString::fromUtf8(update::ToJson(Entry(QStringLiteral("q"), QStringLiteral("p"), QStringLiteral("c ")))),
        QString::fromUtf8(update::ToJson(Entry(std::nullopt, QStringLiteral("p"), QStringLiteral("c")))),
    };
    for (const QString& text : texts) {
        preferences.Set(key, text);
        EXPECT_FALSE(Get(QStringLiteral("q"), QStringLiteral("p"), QStringLiteral("c"))) << text.toStdString();
    }
}

TEST_F(PreferencesReleaseCacheStoreTest, NoneAndEmptyShareAKeyButNotAnEntry) {
    Save(Entry(std::nullopt, QStringLiteral("p"), QStringLiteral("c")));
    EXPECT_FALSE(Get(QString(), QStringLiteral("p"), QStringLiteral("c")));
    const auto read = Get(std::nullopt, QStringLiteral("p"), QStringLiteral("c"));
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->ProductCode.has_value());
    Save(Entry(QString(), QStringLiteral("p"), QStringLiteral("c")));
    EXPECT_EQ(StoredKeys().size(), 1);
}

TEST_F(PreferencesReleaseCacheStoreTest, LaterSaveReplacesAndOtherChannelAdds) {
    Save(Entry(QStringLiteral("q"), QStringLiteral("p"), QStringLiteral("stable")));
    ReleaseCacheEntry newer = Entry(QStringLiteral("q"), QStringLiteral("p"), QStringLiteral("stable"));
    newer.ETag = QStringLiteral("\"2\"");
    Save(newer);
    Save(Entry(QStringLiteral("q"), QStringLiteral("p"), QStringLiteral("beta")));
    EXPECT_EQ(StoredKeys().size(), 2);
    EXPECT_EQ(Get(QStringLiteral("q"), QStringLiteral("p"), QStringLiteral("stable"))->ETag, QStringLiteral("\"2\""));
    EXPECT_EQ(Get(QStringLiteral("q"), QStringLiteral("p"), QStringLiteral("beta"))->ETag, QStringLiteral("W/\"abc\""));
}

TEST_F(PreferencesReleaseCacheStoreTest, CancelledTokenTouchesNothing) {
    std::stop_source source;
    source.request_stop();
    EXPECT_THROW(Save(Entry(QStringLiteral("q"), QStringLiteral("p"), QStringLiteral("c")), source.get_token()),
                 OperationCanceled);
    EXPECT_TRUE(StoredKeys().isEmpty());
    Save(Entry(QStringLiteral("q"), QStringLiteral("p"), QStringLiteral("c")));
    EXPECT_THROW(Get(QStringLiteral("q"), QStringLiteral("p"), QStringLiteral("c"), source.get_token()),
                 OperationCanceled);
}

TEST_F(PreferencesReleaseCacheStoreTest, OperationsCompleteBeforeTheyReturn) {
    auto save = store.SaveAsync(Entry(QStringLiteral("q"), QStringLiteral("p"), QStringLiteral("c")), {});
    EXPECT_TRUE(save.isReady());
    auto get = store.GetAsync(QStringLiteral("q"), QStringLiteral("p"), QStringLiteral("c"), {});
    EXPECT_TRUE(get.isReady());
}

}  // namespace
}  // namespace quorvel::services::updates
