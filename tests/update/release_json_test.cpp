/*
 * Checks how releases and cache entries are read from JSON and written back. Reading goes in two
 * steps, ParseJsonText for the syntax and then ReleaseFromJson or CacheEntryFromJson for the
 * members, and both report bad input as JsonError. Writing goes through ToJson, whose exact text
 * is pinned once and then used to compare whole records. Much of the care goes into the difference
 * between an absent member, which keeps its starting value, and an explicit null, which clears it.
 */
#include "update/json_error.h"
#include "update/release_json.h"

#include <gtest/gtest.h>

namespace quorvel::update {
namespace {

// Runs both reading steps, so a throw can come from the syntax or from a member of the wrong kind.
// The JSON text null gives a null pointer, not an exception.
std::shared_ptr<LatestReleaseResponse> ReadRelease(QByteArrayView json) {
    return ReleaseFromJson(ParseJsonText(json));
}

TEST(ReleaseJsonTest, AbsentMembersKeepStartingValuesAndNullClears) {
    const auto empty = ReadRelease("{}");
    ASSERT_TRUE(empty);
    // Comparing the written text covers all the written members at once, without needing an
    // equality operator on the record.
    EXPECT_EQ(ToJson(*empty).toStdString(), ToJson(LatestReleaseResponse{}).toStdString());

    // Member names match in any letter case, and unknown members are skipped along with whatever
    // is nested in them. Channel starts as an empty string, so its null has to clear something,
    // while linkLabel has no value to begin with.
    const auto release = ReadRelease(R"({"Version":"1.2.3","PRODUCTCODE":"q","channel":null,"linkLabel":null,)"
                                     R"("unknown":{"nested":[1,2]}})");
    EXPECT_EQ(release->Version, QStringLiteral("1.2.3"));
    EXPECT_EQ(release->ProductCode, QStringLiteral("q"));
    EXPECT_FALSE(release->Channel.has_value());
    EXPECT_FALSE(release->LinkLabel.has_value());
    // An optional without a value would not equal QString(), so this also proves that the absent
    // member kept its empty string.
    EXPECT_EQ(release->Platform, QString());

    EXPECT_FALSE(ReadRelease(R"({"version":null})")->Version.has_value());
    EXPECT_EQ(ReadRelease("null"), nullptr);
    EXPECT_EQ(ReadRelease(" \r\n null \t"), nullptr);
}

TEST(ReleaseJsonTest, ReadsSizesAndDates) {
    const auto release = ReadRelease(
        R"({"fileSizeBytes":"9007199254740993","publishedAtUtc":"2026-03-01T10:15:30+02:00",)"
        R"("checkedAtUtc":"2026-03-01T08:15:30.250Z"})");
    EXPECT_EQ(release->FileSizeBytes, 9007199254740993LL);  // beyond a double's precision
    ASSERT_TRUE(release->PublishedAtUtc);
    // 10:15:30 at +02:00 is 08:15:30 UTC. QDateTime equality compares instants, so the check that
    // the original offset of 7200 s survived has to be made separately.
    EXPECT_EQ(release->PublishedAtUtc->toUTC(), QDateTime(QDate(2026, 3, 1), QTime(8, 15, 30), Qt::UTC));
    EXPECT_EQ(release->PublishedAtUtc->offsetFromUtc(), 7200);
    EXPECT_EQ(release->CheckedAtUtc, QDateTime(QDate(2026, 3, 1), QTime(8, 15, 30, 250), Qt::UTC));

    // The unquoted form must be exact too. The number is 2^53 + 1, and a detour through double
    // would turn it into 9007199254740992.
    EXPECT_EQ(ReadRelease(R"({"fileSizeBytes":9007199254740993})")->FileSizeBytes, 9007199254740993LL);
    EXPECT_EQ(ReadRelease(R"({"fileSizeBytes":-12})")->FileSizeBytes, -12);
    // A date without an offset is taken as UTC, not as local time, so the result does not depend
    // on the machine's time zone.
    EXPECT_EQ(ReadRelease(R"({"publishedAtUtc":"2026-03-01T10:15:30"})")->PublishedAtUtc,
              QDateTime(QDate(2026, 3, 1), QTime(10, 15, 30), Qt::UTC));
}

TEST(ReleaseJsonTest, RejectsMalformedTextAndWrongKinds) {
    // The first entries break the syntax, the next are valid JSON of the wrong top-level kind, and
    // the rest give a member a value it cannot take. The twenty nines do not fit a signed 64-bit
    // integer, which ends at 9223372036854775807, and must be refused instead of wrapped or
    // clamped.
    const char* bad[] = {
        "",
        "   ",
        "{",
        "{\"version\":\"1\",}",  // trailing comma
        "{/* note */}",
        "{} {}",
        "{},{}",
        "[]",
        "\"text\"",
        R"({"version":1})",
        R"({"version":true})",
        R"({"publishedAtUtc":"yesterday"})",
        R"({"publishedAtUtc":1700000000})",
        R"({"fileSizeBytes":"12 bytes"})",
        R"({"fileSizeBytes":" 12"})",
        R"({"fileSizeBytes":"99999999999999999999"})",
        R"({"fileSizeBytes":1.5})",
        R"({"fileSizeBytes":true})",
    };
    for (const char* text : bad)
        EXPECT_THROW(ReadRelease(text), JsonError) << text;
}

// Picks values that are easy to lose on the way through JSON: quotes, a backslash, a newline, a
// tab, a character outside the Basic Multilingual Plane, a negative UTC offset, milliseconds and a
// size above 32 bits.
LatestReleaseResponse FullRelease() {
    LatestReleaseResponse release;
    release.ProductCode = QStringLiteral("quorvel");
    release.ProductName = QStringLiteral("Quorvel \"Desktop\" \\ ü 😀");
    release.Platform = QStringLiteral("linux-x64");
    release.PlatformName = QStringLiteral("Linux\n(64-bit)");
    release.Channel = QStringLiteral("stable");
    release.Version = QStringLiteral("2.0.0-rc.1+build.5");
    release.PublishedAtUtc = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::OffsetFromUTC, -5 * 3600);
    release.DownloadUrl = QStringLiteral("https://downloads.example.test/q.tar.gz");
    release.SourceType = QStringLiteral("direct");
    release.LinkLabel = QStringLiteral("Download");
    release.FileName = QStringLiteral("q.tar.gz");
    release.FileSizeBytes = 123456789012LL;
    release.Sha256 = QStringLiteral("ABCDEF");
    release.Changelog = QStringLiteral("Fixes <b>things</b>\t& more");
    release.CheckedAtUtc = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678), Qt::UTC);
    return release;
}

TEST(ReleaseJsonTest, CacheEntryIsWrittenCompactInRecordOrder) {
    ReleaseCacheEntry entry;
    entry.ProductCode = QStringLiteral("q");
    entry.Platform = QStringLiteral("linux-x64");
    entry.Channel = QStringLiteral("stable");
    entry.ETag = QStringLiteral("W/\"7\"");
    auto release = std::make_shared<LatestReleaseResponse>();
    release->Version = QStringLiteral("1.0.0");
    release->PublishedAtUtc = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    entry.Release = release;
    // Pins the member order, the absence of whitespace, null members being written instead of left
    // out, and UTC being written as +00:00 instead of Z. A change to any of these alters the text
    // of newly written entries.
    EXPECT_EQ(ToJson(entry).toStdString(),
              R"({"productCode":"q","platform":"linux-x64","channel":"stable","eTag":"W/\"7\"",)"
              R"("release":{"productCode":"","productName":"","platform":"","platformName":"",)"
              R"("channel":"","version":"1.0.0","publishedAtUtc":"2026-01-02T03:04:05+00:00",)"
              R"("downloadUrl":"","sourceType":"","linkLabel":null,"fileName":null,)"
              R"("fileSizeBytes":null,"sha256":null,"changelog":null,"checkedAtUtc":null}})");
}

TEST(ReleaseJsonTest, CacheEntryRoundTripsEveryValue) {
    ReleaseCacheEntry entry;
    // Cleared on purpose: it must be written as null, because a member left out would come back as
    // the empty starting string.
    entry.ProductCode = std::nullopt;
    entry.Platform = QStringLiteral("mac/os?&");
    entry.ETag = QStringLiteral("\"abc\"");
    entry.Release = std::make_shared<LatestReleaseResponse>(FullRelease());
    const QByteArray json = ToJson(entry);
    const auto read = CacheEntryFromJson(ParseJsonText(json));
    ASSERT_TRUE(read);
    // Equal texts alone would miss a loss that happens on writing, since both texts would then
    // lack the same thing. The checks below therefore compare values with the source record, and
    // the offset by itself because date equality ignores it.
    EXPECT_EQ(ToJson(*read).toStdString(), json.toStdString());
    EXPECT_FALSE(read->ProductCode.has_value());
    EXPECT_EQ(read->Release->ProductName, FullRelease().ProductName);
    EXPECT_EQ(read->Release->PublishedAtUtc, FullRelease().PublishedAtUtc);
    EXPECT_EQ(read->Release->PublishedAtUtc->offsetFromUtc(), -5 * 3600);
}

TEST(ReleaseJsonTest, CacheEntryReleaseMemberAbsentOrNull) {
    // Without a release member the entry keeps the release it was constructed with, so the pointer
    // is set and its contents are the starting values.
    const auto absent = CacheEntryFromJson(ParseJsonText(R"({"ETAG":"\"x\""})"));
    ASSERT_TRUE(absent && absent->Release);
    EXPECT_EQ(absent->ETag, QStringLiteral("\"x\""));
    EXPECT_EQ(ToJson(*absent->Release).toStdString(), ToJson(LatestReleaseResponse{}).toStdString());

    // An explicit null does replace the starting release, which leaves an entry that exists but
    // holds no release.
    const auto null = CacheEntryFromJson(ParseJsonText(R"({"release":null})"));
    ASSERT_TRUE(null);
    EXPECT_EQ(null->Release, nullptr);

    // A top-level null gives an empty optional here, where the release reader returns a null
    // pointer.
    EXPECT_FALSE(CacheEntryFromJson(ParseJsonText("null")).has_value());
    EXPECT_THROW(CacheEntryFromJson(ParseJsonText(R"({"release":"1.0"})")), JsonError);
}

}  // namespace
}  // namespace quorvel::update
