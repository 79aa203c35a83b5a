// The update service over the real release client and a loopback service.
#include "release_test_fakes.h"

#include "update/release_json.h"
#include "update/release_manager_api_client.h"
#include "update/update_log.h"
#include "update/update_service.h"
#include "update/update_texts.h"

#include "support/event_loop.h"
#include "support/http_server.h"

#include <gtest/gtest.h>

namespace quorvel::update {
namespace {

using quorvel::test::HttpAnswer;

// Lower than the 1.1.0 the service offers below, so that release counts as an update.
class FixedVersion : public IInstalledVersionProvider {
public:
    QString GetInstalledVersion() override { return QStringLiteral("1.0.0"); }
};

class FixedPlatform : public IPlatformResolver {
public:
    PlatformResolution ResolveCurrent() override { return {true, QStringLiteral("linux-x64")}; }
};

// Each test queues the server's answers before the check that uses them up. The options and the
// HTTP client are shared with the service, so a test can still change the time-outs after
// construction.
class UpdateServiceEndToEndTest : public ::testing::Test {
protected:
    UpdateServiceEndToEndTest() {
        http->SetBaseAddress(server.BaseUrl());
        http->SetTimeout(std::chrono::seconds(10));
        options->SiteUrl = server.BaseUrl();
        options->ProductCode = QStringLiteral("quorvel");
        options->Channel = QStringLiteral("stable");
        service = std::make_shared<UpdateService>(
            std::make_shared<ReleaseManagerApiClient>(http, options, cache, ReleaseManagerApiClientLog()),
            std::make_shared<FixedPlatform>(), std::make_shared<FixedVersion>(), options);
    }

    std::shared_ptr<const UpdateCheckResult> Check(bool bypassCache) {
        return quorvel::test::wait(service->CheckForUpdatesAsync(bypassCache, {}));
    }

    quorvel::test::HttpServer server;
    std::shared_ptr<HttpClient> http = std::make_shared<HttpClient>();
    std::shared_ptr<ReleaseManagerOptions> options = std::make_shared<ReleaseManagerOptions>();
    std::shared_ptr<testing::MemoryReleaseCache> cache = std::make_shared<testing::MemoryReleaseCache>();
    std::shared_ptr<UpdateService> service;
};

TEST_F(UpdateServiceEndToEndTest, OffersANewerReleaseAndRevalidatesItWithItsTag) {
    LatestReleaseResponse release;
    release.Version = QStringLiteral("1.1.0");
    release.DownloadUrl = QStringLiteral("https://downloads.example.test/quorvel-1.1.0.tar.gz");
    release.SourceType = QStringLiteral("direct");
    // The quotes belong to the tag itself and must come back unchanged in If-None-Match.
    server.Enqueue(HttpAnswer::Json(ToJson(release), {{"ETag", "\"1.1.0\""}}));

    const auto offered = Check(false);
    EXPECT_EQ(offered->Status, UpdateCheckStatus::UpdateAvailable);
    EXPECT_EQ(offered->Release->DownloadUrl, release.DownloadUrl);
    EXPECT_EQ(server.Requests().back().target,
              "/api/v1/releases/quorvel/latest?platform=linux-x64&channel=stable");
    // The same pointer and an unchanged request count show that the service answered from its kept
    // result.
    EXPECT_EQ(Check(false), offered);
    EXPECT_EQ(server.Requests().size(), 1);

    // A 304 carries no release, so the version checked below has to come from what was kept of the
    // first answer. The bypass is needed, or no request would be sent at all.
    server.Enqueue(HttpAnswer::Status(304));
    const auto revalidated = Check(true);
    EXPECT_EQ(server.Requests().back().Header("If-None-Match"), QByteArray("\"1.1.0\""));
    EXPECT_EQ(revalidated->Status, UpdateCheckStatus::UpdateAvailable);
    EXPECT_EQ(revalidated->Release->Version, release.Version);
}

TEST_F(UpdateServiceEndToEndTest, SlowServiceIsTemporarilyUnavailableAndFreesTheGate) {
    // Both limits are shortened because the slow answers stall in different places: one sends
    // nothing, the other delivers its body bit by bit.
    http->SetTimeout(std::chrono::milliseconds(300));
    http->SetBodyTimeout(std::chrono::milliseconds(300));
    HttpAnswer trickling = HttpAnswer::Json(R"({"version":"1.1.0"})");
    trickling.trickleInterval = std::chrono::milliseconds(100);
    for (const HttpAnswer& slow : {HttpAnswer::Silence(), trickling}) {
        server.Enqueue(slow);
        const auto result = Check(true);
        EXPECT_EQ(result->Status, UpdateCheckStatus::TemporarilyUnavailable);
        EXPECT_EQ(result->Message, TimeoutMessage.toString());
        // Without a retry time no waiting window opens, so the next check goes to the server at
        // once.
        EXPECT_FALSE(result->RetryAfterUtc);
        // The 404 is only reached if the timed-out check gave up the gate; otherwise this second
        // check would wait forever.
        server.Enqueue(HttpAnswer::Status(404));
        EXPECT_EQ(Check(true)->Status, UpdateCheckStatus::ReleaseNotFound);
    }
}

TEST_F(UpdateServiceEndToEndTest, ThrottledServiceGivesItsRetryTime) {
    // The date lies far ahead so that the retry window is still open at the second check, which
    // even a bypass of the cached result does not get past.
    server.Enqueue(HttpAnswer::Status(429, {{"Retry-After", "Fri, 01 May 2099 13:00:00 GMT"}}));
    const auto result = Check(true);
    EXPECT_EQ(result->Status, UpdateCheckStatus::TemporarilyUnavailable);
    EXPECT_EQ(result->RetryAfterUtc, QDateTime(QDate(2099, 5, 1), QTime(13, 0), Qt::UTC));
    // The next check is answered from the retry window without a request.
    EXPECT_EQ(Check(true)->Status, UpdateCheckStatus::TemporarilyUnavailable);
    EXPECT_EQ(server.Requests().size(), 1);
}

}  // namespace
}  // namespace quorvel::update
