/*
 * Pins the numbers behind the update enumerations and the state of freshly constructed update
 * records. The first test casts enumerators to int, so reordering them or inserting one in the
 * middle fails here. The second default-constructs the records and tells two kinds of optional
 * text apart: those that start with an empty string and those that start with no value.
 */
#include "update/platform_key_resolver.h"
#include "update/release_api_result.h"
#include "update/release_cache_entry.h"
#include "update/update_check_result.h"

#include <gtest/gtest.h>

namespace quorvel::update {
namespace {

TEST(UpdateRecordsTest, EnumerationsKeepTheirNumbers) {
    EXPECT_EQ(static_cast<int>(UpdateCheckStatus::UpdateAvailable), 0);
    EXPECT_EQ(static_cast<int>(UpdateCheckStatus::UpToDate), 1);
    EXPECT_EQ(static_cast<int>(UpdateCheckStatus::UnsupportedPlatform), 2);
    EXPECT_EQ(static_cast<int>(UpdateCheckStatus::ReleaseNotFound), 3);
    EXPECT_EQ(static_cast<int>(UpdateCheckStatus::TemporarilyUnavailable), 4);
    EXPECT_EQ(static_cast<int>(UpdateCheckStatus::Failed), 5);
    EXPECT_EQ(static_cast<int>(ReleaseApiStatus::Success), 0);
    EXPECT_EQ(static_cast<int>(ReleaseApiStatus::BadRequest), 1);
    EXPECT_EQ(static_cast<int>(ReleaseApiStatus::NotFound), 2);
    EXPECT_EQ(static_cast<int>(ReleaseApiStatus::Throttled), 3);
    EXPECT_EQ(static_cast<int>(ReleaseApiStatus::ServiceUnavailable), 4);
    EXPECT_EQ(static_cast<int>(ReleaseApiStatus::Failed), 5);
    EXPECT_EQ(static_cast<int>(PlatformOperatingSystem::Windows), 0);
    EXPECT_EQ(static_cast<int>(PlatformOperatingSystem::MacOS), 1);
    EXPECT_EQ(static_cast<int>(PlatformOperatingSystem::Linux), 2);
    EXPECT_EQ(static_cast<int>(PlatformOperatingSystem::Unknown), 3);
}

TEST(UpdateRecordsTest, NewRecordsHoldTheirStartingValues) {
    const LatestReleaseResponse release;
    // The loop takes pointers to the optionals themselves, so it can check that a value is present
    // and, separately, that it is empty. ASSERT stops the test before an empty optional is
    // dereferenced.
    for (const auto* text : {&release.ProductCode, &release.ProductName, &release.Platform,
                             &release.PlatformName, &release.Channel, &release.Version,
                             &release.DownloadUrl, &release.SourceType}) {
        ASSERT_TRUE(text->has_value());
        EXPECT_TRUE((*text)->isEmpty());
    }
    for (const auto* text : {&release.LinkLabel, &release.FileName, &release.Sha256, &release.Changelog})
        EXPECT_FALSE(text->has_value());
    EXPECT_FALSE(release.PublishedAtUtc || release.CheckedAtUtc || release.FileSizeBytes);

    const ReleaseCacheEntry first, second;
    ASSERT_TRUE(first.Release);
    // Compares pointers, not contents: two new entries must own separate release objects, or a
    // change made through one would show up in the other.
    EXPECT_NE(first.Release, second.Release);
    EXPECT_FALSE(first.ETag.has_value());

    const ReleaseApiResult apiResult;
    // Success has the number 0, so a result whose status was never set reads as success while its
    // Release is still null.
    EXPECT_EQ(apiResult.Status, ReleaseApiStatus::Success);
    EXPECT_FALSE(apiResult.Release || apiResult.RetryAfterUtc || apiResult.UsedCachedResponse);

    UpdateCheckResult result;
    EXPECT_EQ(result.Status, UpdateCheckStatus::UpdateAvailable);
    EXPECT_TRUE(result.InstalledVersion.isEmpty() && result.Message.isEmpty());
    EXPECT_FALSE(result.Release || result.PlatformKey || result.RetryAfterUtc);
    EXPECT_TRUE(result.CanContinue());
    result.Status = UpdateCheckStatus::Failed;
    // Even Failed lets the caller go on; a failed check must not block it.
    EXPECT_TRUE(result.CanContinue());
}

}  // namespace
}  // namespace quorvel::update
