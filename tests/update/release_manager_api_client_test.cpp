/*
 * Drives ReleaseManagerApiClient against a local HTTP server, with an in-memory cache, a settable
 * clock and a recorder for log warnings. A test queues an answer, calls Get, and then checks the
 * result, the request the server saw and what the cache was asked to save. A call first checks
 * whether an earlier 429 still holds it back, then looks in the cache, sends the request with the
 * stored entity tag if there is a usable one, and maps the status to a result. Unreadable bodies,
 * time-outs, cancellation and connection failures come out as exceptions instead of results.
 */
#include "release_test_fakes.h"

#include "support/warning_recorder.h"
#include "update/http_errors.h"
#include "update/json_error.h"
#include "update/release_json.h"
#include "update/release_manager_api_client.h"
#include "update/update_log.h"
#include "update/update_texts.h"

#include "base/errors.h"
#include "support/event_loop.h"
#include "support/warning_recorder.h"
#include "support/http_server.h"

#include <gtest/gtest.h>

#include <QTimer>

namespace quorvel::update {
namespace {

using quorvel::test::HttpAnswer;
using quorvel::test::HttpServer;
using testing::FakeClock;
using testing::MemoryReleaseCache;
using test::WarningRecorder;

// The fake clock starts here, at 12:00:00 UTC, so a delay of 120 s must end at 12:02:00.
const QDateTime T0(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);

std::shared_ptr<LatestReleaseResponse> MakeRelease(const QString& version) {
    auto release = std::make_shared<LatestReleaseResponse>();
    release->Version = version;
    return release;
}

// A new entry already owns a release, so withRelease = false has to set the pointer to null
// explicitly to get an entry with a tag but nothing to serve.
ReleaseCacheEntry CachedEntry(std::optional<QString> eTag, bool withRelease = true) {
    ReleaseCacheEntry entry;
    entry.ProductCode = QStringLiteral("quorvel");
    entry.Platform = QStringLiteral("linux-x64");
    entry.Channel = QStringLiteral("stable");
    entry.ETag = std::move(eTag);
    entry.Release = withRelease ? MakeRelease(QStringLiteral("1.0.0")) : nullptr;
    return entry;
}

// The collaborators are shared pointers held by the fixture as well, so a test can move the clock,
// fill the cache or shorten a time-out after the client was built. Members are destroyed in
// reverse order: client is declared last so that it goes away while the server, cache and recorder
// still exist.
class ReleaseManagerApiClientTest : public ::testing::Test {
protected:
    ReleaseManagerApiClientTest() {
        http->SetBaseAddress(server.BaseUrl());
        http->SetTimeout(std::chrono::seconds(10));
        options->SiteUrl = server.BaseUrl();
        options->ProductCode = QStringLiteral("quorvel");
        options->Channel = QStringLiteral("stable");
        client = MakeClient();
    }

    // Builds a client over the same collaborators. Tests call it again after changing the options,
    // and also to drop remembered retry times, which belong to one client and not to the cache.
    std::unique_ptr<ReleaseManagerApiClient> MakeClient() {
        return std::make_unique<ReleaseManagerApiClient>(http, options, cache, ReleaseManagerApiClientLog(), clock);
    }

    // Waits until the asynchronous call has ended, so tests read as plain sequences. An exception
    // from the call is thrown out of here, which the EXPECT_THROW checks rely on.
    ReleaseApiResult Get(QString platform = QStringLiteral("linux-x64"), QString channel = QStringLiteral("stable"),
                         std::stop_token token = {}) {
        return quorvel::test::wait(client->GetLatestAsync(std::move(platform), std::move(channel), token));
    }

    // Counts the requests that reached the server. This is how tests tell an answer given locally
    // from one fetched over the network.
    qsizetype Sent() const { return server.Requests().size(); }

    HttpServer server;
    std::shared_ptr<HttpClient> http = std::make_shared<HttpClient>();
    std::shared_ptr<ReleaseManagerOptions> options = std::make_shared<ReleaseManagerOptions>();
    std::shared_ptr<MemoryReleaseCache> cache = std::make_shared<MemoryReleaseCache>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(T0);
    WarningRecorder warnings{ReleaseManagerApiClientLog()};
    std::unique_ptr<ReleaseManagerApiClient> client;
};

TEST_F(ReleaseManagerApiClientTest, ConstructorValidatesTheOptions) {
    // A single space counts as no product code. The exception comes from the constructor, before
    // any request could be made.
    options->ProductCode = QStringLiteral(" ");
    EXPECT_THROW(MakeClient(), InvalidOperation);
}

TEST_F(ReleaseManagerApiClientTest, ConditionalHeaderOnlyForACachedReleaseWithATag) {
    // Two separate questions per row: is the stored tag fit to send, and is there a release to
    // serve on a 304? A cached release without a usable tag still gives Success, whereas a tag
    // without a release is not sent and a 304 then means Failed.
    const struct {
        const char* name;
        std::optional<ReleaseCacheEntry> cached;
        std::optional<QByteArray> sentTag;
        ReleaseApiStatus statusOn304;
    } cases[] = {
        {"nothing cached", std::nullopt, std::nullopt, ReleaseApiStatus::Failed},
        {"release and tag", CachedEntry(QStringLiteral("\"v1\"")), "\"v1\"", ReleaseApiStatus::Success},
        {"weak tag", CachedEntry(QStringLiteral("W/\"v1\"")), "W/\"v1\"", ReleaseApiStatus::Success},
        {"tag sent unparsed", CachedEntry(QStringLiteral("v1-unquoted")), "v1-unquoted", ReleaseApiStatus::Success},
        {"no tag", CachedEntry(std::nullopt), std::nullopt, ReleaseApiStatus::Success},
        {"empty tag", CachedEntry(QString()), std::nullopt, ReleaseApiStatus::Success},
        {"blank tag", CachedEntry(QStringLiteral(" \t")), std::nullopt, ReleaseApiStatus::Success},
        {"tag that would inject a header", CachedEntry(QStringLiteral("\"v1\"\r\nX-Evil: 1")), std::nullopt,
         ReleaseApiStatus::Success},
        {"tag beyond Latin-1", CachedEntry(QStringLiteral("\"\u4e2d\"")), std::nullopt, ReleaseApiStatus::Success},
        {"tag without release", CachedEntry(QStringLiteral("\"v1\""), false), std::nullopt, ReleaseApiStatus::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cache->stored = c.cached;
        cache->saved.clear();
        warnings.Clear();
        // The server answers 304 whether or not the request was conditional, which makes the rows
        // without a sent tag possible.
        server.Enqueue(HttpAnswer::Status(304));
        const qsizetype before = Sent();

        const ReleaseApiResult result = Get();

        ASSERT_EQ(Sent(), before + 1);
        const auto& request = server.Requests().back();
        // Both sides are optionals, so a row with no expected tag demands that the header be
        // missing, not merely empty.
        EXPECT_EQ(request.Header("If-None-Match"), c.sentTag);
        // The stored tag in one row contains a line break. Sent as it is, it would end the header
        // line and begin a second header, so the client drops the tag as a whole.
        EXPECT_FALSE(request.Header("X-Evil").has_value());
        EXPECT_EQ(result.Status, c.statusOn304);
        // A 304 brings nothing new, so the cached entry is not written again.
        EXPECT_TRUE(cache->saved.empty());
        if (c.statusOn304 == ReleaseApiStatus::Success) {
            EXPECT_TRUE(result.UsedCachedResponse);
            // Pointer equality: the caller gets the very release object from the cache entry, not
            // a copy.
            EXPECT_EQ(result.Release, c.cached->Release);
            EXPECT_TRUE(warnings.Warnings().isEmpty());
        } else {
            EXPECT_FALSE(result.Release);
            EXPECT_EQ(warnings.Warnings().size(), 1);
        }
    }
}

TEST_F(ReleaseManagerApiClientTest, RequestCarriesOnlyHostAndTheConditionalHeader) {
    cache->stored = CachedEntry(QStringLiteral("\"v1\""));
    server.Enqueue(HttpAnswer::Status(304));
    Get();
    const auto& request = server.Requests().front();
    EXPECT_EQ(request.method, "GET");
    // The exact count shows that no default header, such as User-Agent or Accept, is added along
    // the way.
    ASSERT_EQ(request.headers.size(), 2);
    EXPECT_EQ(request.headers[0].first, "Host");
    EXPECT_EQ(request.headers[0].second, QByteArray("127.0.0.1:") + QByteArray::number(server.Port()));
    EXPECT_EQ(request.headers[1].first, "If-None-Match");
}

// The first answer fills the cache and the second request reads its tag from there; the test never
// sets cache->stored itself.
TEST_F(ReleaseManagerApiClientTest, EntityTagRoundTrip) {
    server.Enqueue(HttpAnswer::Json(R"({"version":"2.0.0","platform":"other","channel":"beta"})",
                                    {{"ETag", "W/\"r2\""}}));
    const ReleaseApiResult first = Get();
    ASSERT_EQ(first.Status, ReleaseApiStatus::Success) << first.Message.toStdString();
    EXPECT_FALSE(first.UsedCachedResponse);
    EXPECT_EQ(first.Release->Version, QStringLiteral("2.0.0"));
    ASSERT_EQ(cache->saved.size(), 1u);
    const ReleaseCacheEntry& saved = cache->saved.front();
    EXPECT_EQ(saved.ETag, QStringLiteral("W/\"r2\""));
    EXPECT_EQ(saved.ProductCode, QStringLiteral("quorvel"));
    // Saved under the request's platform and channel, not the release's own.
    EXPECT_EQ(saved.Platform, QStringLiteral("linux-x64"));
    EXPECT_EQ(saved.Channel, QStringLiteral("stable"));
    // The result and the cache entry share one release object, so changing it through either would
    // change both.
    EXPECT_EQ(saved.Release, first.Release);

    server.Enqueue(HttpAnswer::Status(304));
    const ReleaseApiResult second = Get();
    EXPECT_EQ(server.Requests().back().Header("If-None-Match"), QByteArray("W/\"r2\""));
    EXPECT_EQ(second.Status, ReleaseApiStatus::Success);
    EXPECT_TRUE(second.UsedCachedResponse);
    EXPECT_EQ(second.Release->Version, QStringLiteral("2.0.0"));
    // Still one save, the one from the first answer: the 304 reused the entry without storing it
    // again.
    EXPECT_EQ(cache->saved.size(), 1u);
}

TEST_F(ReleaseManagerApiClientTest, InvalidOrMissingEntityTagIsSavedAsNone) {
    // No tag, a tag without quotes, two tags at once and a lower-case weak marker. A tag from an
    // answer must be well formed to be kept, which is stricter than for a tag already in the
    // cache, where an unquoted one is sent unchanged.
    const QList<quorvel::test::HttpField> headerSets[] = {
        {},
        {{"ETag", "unquoted"}},
        {{"ETag", "\"a\""}, {"ETag", "\"b\""}},
        {{"ETag", "w/\"lower-case weak marker\""}},
    };
    for (const auto& headers : headerSets) {
        cache->saved.clear();
        server.Enqueue(HttpAnswer::Json("{}", headers));
        ASSERT_EQ(Get().Status, ReleaseApiStatus::Success);
        ASSERT_EQ(cache->saved.size(), 1u);
        EXPECT_FALSE(cache->saved.front().ETag.has_value());
        // This second request shows the effect of saving no tag: the release is cached, yet the
        // request goes out without a condition.
        server.Enqueue(HttpAnswer::Status(304));
        Get();
        EXPECT_FALSE(server.Requests().back().Header("If-None-Match").has_value());
    }
}

TEST_F(ReleaseManagerApiClientTest, BodiesThatHoldNoReleaseFailWithAJsonError) {
    // The text null is valid JSON but yields no release, and the client reports that as a
    // JsonError as well. The empty and cut-off bodies fail in the parser, the last two on the kind
    // or value they hold.
    const char* bodies[] = {"null", "", "{\"version\":", "[]", "{\"fileSizeBytes\":\"many\"}"};
    for (const char* body : bodies) {
        server.Enqueue(HttpAnswer::Json(body));
        EXPECT_THROW(Get(), JsonError) << body;
    }
    EXPECT_TRUE(cache->saved.empty());
    // The exception is the whole report; the client does not log a warning on top of it.
    EXPECT_TRUE(warnings.Warnings().isEmpty());
}

TEST_F(ReleaseManagerApiClientTest, ReadsTheBodyWhateverItsFraming) {
    LatestReleaseResponse release;
    release.Version = QStringLiteral("3.1.4");
    release.Changelog = QString(5000, u'x');
    // The three framings mark the end of a body differently: by a stated length, by a final chunk,
    // or by closing the connection. The 5000-character changelog makes a body cut short easy to
    // notice.
    for (const auto framing : {HttpAnswer::Framing::ContentLength, HttpAnswer::Framing::Chunked,
                               HttpAnswer::Framing::UntilClose}) {
        HttpAnswer answer = HttpAnswer::Json(ToJson(release));
        answer.framing = framing;
        server.Enqueue(answer);
        const ReleaseApiResult result = Get();
        ASSERT_EQ(result.Status, ReleaseApiStatus::Success);
        EXPECT_EQ(result.Release->Changelog, release.Changelog);
    }
    // An empty object counts as a release with its starting values, unlike the text null, which is
    // refused.
    server.Enqueue(HttpAnswer::Json("{}"));
    const ReleaseApiResult empty = Get();
    EXPECT_EQ(ToJson(*empty.Release), ToJson(LatestReleaseResponse{}));
}

TEST_F(ReleaseManagerApiClientTest, EscapesValuesInTheAddressButNotElsewhere) {
    // Each of these characters would change the address if left bare: a slash would split the path
    // segment, a question mark would start the query, an ampersand would split a parameter and a
    // hash would start the fragment. The ü is escaped as its two UTF-8 bytes, %C3%BC.
    options->ProductCode = QStringLiteral("q/a?b&c d");
    client = MakeClient();
    server.Enqueue(HttpAnswer::Status(429, {{"Retry-After", "60"}}));
    const QString platform = QStringLiteral("mac os/\u00fc");
    const QString channel = QStringLiteral("beta?x=1#y");
    Get(platform, channel);
    EXPECT_EQ(server.Requests().back().target,
              "/api/v1/releases/q%2Fa%3Fb%26c%20d/latest?platform=mac%20os%2F%C3%BC&channel=beta%3Fx%3D1%23y");
    // The cache is asked with the raw values, so its keys do not depend on how the address is
    // escaped.
    ASSERT_EQ(cache->lookups.size(), 1u);
    EXPECT_EQ(cache->lookups[0].productCode, QStringLiteral("q/a?b&c d"));
    EXPECT_EQ(cache->lookups[0].platformKey, platform);
    EXPECT_EQ(cache->lookups[0].channel, channel);
    // The retry window is keyed by the unescaped values.
    EXPECT_EQ(Get(platform, channel).Status, ReleaseApiStatus::Throttled);
    // The 429 was the one request sent; the repeated call was answered from the retry window.
    EXPECT_EQ(Sent(), 1);
}

TEST_F(ReleaseManagerApiClientTest, ResolvesTheReferenceAgainstTheSitePath) {
    // Standard relative resolution replaces whatever follows the last slash of the site path. So
    // /service/ stays, /service/index loses index, and /service without a closing slash is lost
    // altogether. The site's own query and fragment do not carry over.
    const struct {
        QString sitePath;
        QByteArray expectedTarget;
    } cases[] = {
        {QStringLiteral("/service/"), "/service/api/v1/releases/quorvel/latest?platform=linux-x64&channel=stable"},
        {QStringLiteral("/service/index"), "/service/api/v1/releases/quorvel/latest?platform=linux-x64&channel=stable"},
        {QStringLiteral("/service"), "/api/v1/releases/quorvel/latest?platform=linux-x64&channel=stable"},
        {QStringLiteral("/service/?token=1#top"),
         "/service/api/v1/releases/quorvel/latest?platform=linux-x64&channel=stable"},
    };
    for (const auto& c : cases) {
        // RemovePath leaves scheme, host and port, so each row can append its own path to the
        // running server's address.
        options->SiteUrl = QUrl(server.BaseUrl().toString(QUrl::RemovePath) + c.sitePath);
        client = MakeClient();
        server.Enqueue(HttpAnswer::Status(404));
        Get();
        EXPECT_EQ(server.Requests().back().target, c.expectedTarget) << c.sitePath.toStdString();
    }
}

TEST_F(ReleaseManagerApiClientTest, MapsEveryOtherStatus) {
    // 404 and 503 are ordinary answers and log nothing, while the others log one warning each. 201
    // and 204 fail although they are in the success range, and the 302 is reported under its own
    // code.
    const struct {
        int status;
        QList<quorvel::test::HttpField> headers;
        ReleaseApiStatus expected;
        QString message;
        int warnings;
    } cases[] = {
        {400, {}, ReleaseApiStatus::BadRequest, BadRequestMessage.toString(), 1},
        {404, {}, ReleaseApiStatus::NotFound, ReleaseNotFoundApiMessage.toString(), 0},
        {503, {{"Retry-After", "120"}}, ReleaseApiStatus::ServiceUnavailable, ServiceUnavailableMessage.toString(), 0},
        {500, {}, ReleaseApiStatus::Failed, QStringLiteral("Unexpected code 500. Try again later."), 1},
        {502, {}, ReleaseApiStatus::Failed, QStringLiteral("Unexpected code 502. Try again later."), 1},
        {201, {}, ReleaseApiStatus::Failed, QStringLiteral("Unexpected code 201. Try again later."), 1},
        {204, {}, ReleaseApiStatus::Failed, QStringLiteral("Unexpected code 204. Try again later."), 1},
        {302, {}, ReleaseApiStatus::Failed, QStringLiteral("Unexpected code 302. Try again later."), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        warnings.Clear();
        HttpAnswer answer = HttpAnswer::Status(c.status, c.headers);
        answer.body = "{\"version\":\"9.9.9\"}";  // never read
        server.Enqueue(answer);
        const ReleaseApiResult result = Get();
        EXPECT_EQ(result.Status, c.expected);
        EXPECT_EQ(result.Message, c.message);
        // Holds for the 503 row too: its Retry-After of 120 is not passed on, since a retry time
        // is taken from a 429 alone.
        EXPECT_FALSE(result.Release || result.RetryAfterUtc || result.UsedCachedResponse);
        ASSERT_EQ(warnings.Warnings().size(), c.warnings);
        if (c.warnings) {
            EXPECT_TRUE(warnings.Warnings().front().contains(u"quorvel"));
            // The warning for a 400 has to name the product but need not contain the number.
            if (c.status != 400) {
                EXPECT_TRUE(warnings.Warnings().front().contains(QString::number(c.status)));
            }
        }
    }
    // None of them opened a retry window.
    server.Enqueue(HttpAnswer::Status(404));
    // The clock still stands at T0, so a window opened by the 503's 120 s would hold this call
    // back and the count would not grow.
    const qsizetype before = Sent();
    Get();
    EXPECT_EQ(Sent(), before + 1);
    EXPECT_TRUE(cache->saved.empty());
}

TEST_F(ReleaseManagerApiClientTest, RetryWindowFromADelay) {
    server.Enqueue(HttpAnswer::Status(429, {{"Retry-After", "120"}}));
    const ReleaseApiResult throttled = Get();
    EXPECT_EQ(throttled.Status, ReleaseApiStatus::Throttled);
    EXPECT_EQ(throttled.Message, ThrottledMessage.toString());
    // The delay is counted from the injected clock, not from the system time.
    EXPECT_EQ(throttled.RetryAfterUtc, T0.addSecs(120));

    // One second before the end. No answer is queued, because this call must not reach the server.
    clock->Set(T0.addSecs(119));
    const ReleaseApiResult held = Get();
    EXPECT_EQ(Sent(), 1);
    EXPECT_EQ(held.Status, ReleaseApiStatus::Throttled);
    EXPECT_EQ(held.RetryAfterUtc, T0.addSecs(120));
    EXPECT_EQ(held.Message, QStringLiteral("Requests held until 2026-05-01T12:02:00Z. Try again later."));
    // The count stays at the one lookup of the first call: the window is checked before the cache
    // is read.
    EXPECT_EQ(cache->lookups.size(), 1u);

    // Another platform key or channel has its own window.
    server.Enqueue(HttpAnswer::Status(404));
    Get(QStringLiteral("linux-x64"), QStringLiteral("beta"));
    server.Enqueue(HttpAnswer::Status(404));
    Get(QStringLiteral("linux-arm64"));
    EXPECT_EQ(Sent(), 3);

    // At exactly the remembered time the window is over: 119 s was held back, 120 s goes out.
    clock->Set(T0.addSecs(120));
    server.Enqueue(HttpAnswer::Status(404));
    EXPECT_EQ(Get().Status, ReleaseApiStatus::NotFound);
    EXPECT_EQ(Sent(), 4);
    EXPECT_TRUE(warnings.Warnings().isEmpty());
}

TEST_F(ReleaseManagerApiClientTest, RetryAfterValues) {
    // One hour after T0; the date below lies before it, so the two fall on either side of the
    // clock.
    const QDateTime future(QDate(2026, 5, 1), QTime(13, 0), Qt::UTC);
    const QDateTime past(QDate(2026, 4, 30), QTime(9, 0), Qt::UTC);
    // A readable time is reported even when it holds nothing back: a delay of 0 gives T0 itself
    // and the past date gives 30 April, and neither is later than the clock. Values that cannot be
    // read, and two values at once, give no time at all, so the next request goes out.
    const struct {
        const char* name;
        QList<quorvel::test::HttpField> headers;
        std::optional<QDateTime> retryAfter;
        bool holdsBack;
    } cases[] = {
        {"delay 0", {{"Retry-After", "0"}}, T0, false},
        {"future IMF-fixdate", {{"Retry-After", "Fri, 01 May 2026 13:00:00 GMT"}}, future, true},
        {"past IMF-fixdate", {{"Retry-After", "Thu, 30 Apr 2026 09:00:00 GMT"}}, past, false},
        {"RFC 850 date", {{"Retry-After", "Friday, 01-May-26 13:00:00 GMT"}}, future, true},
        {"asctime date", {{"Retry-After", "Fri May  1 13:00:00 2026"}}, future, true},
        {"no header", {}, std::nullopt, false},
        {"garbage", {{"Retry-After", "soon"}}, std::nullopt, false},
        {"negative", {{"Retry-After", "-5"}}, std::nullopt, false},
        {"fraction", {{"Retry-After", "1.5"}}, std::nullopt, false},
        {"date with a zone other than GMT", {{"Retry-After", "Fri, 01 May 2026 13:00:00 CET"}}, std::nullopt, false},
        {"two values", {{"Retry-After", "10"}, {"Retry-After", "20"}}, std::nullopt, false},
        {"huge delay saturates", {{"Retry-After", "99999999999999999999999"}},
         QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        client = MakeClient();  // a fresh, empty table
        server.Enqueue(HttpAnswer::Status(429, c.headers));
        const ReleaseApiResult result = Get();
        EXPECT_EQ(result.Status, ReleaseApiStatus::Throttled);
        EXPECT_EQ(result.RetryAfterUtc, c.retryAfter);
        if (c.retryAfter) {
            // Date equality compares instants and would accept a local time, so the UTC offset is
            // checked by itself.
            EXPECT_EQ(result.RetryAfterUtc->offsetFromUtc(), 0);
        }

        // Queued just for the rows that send a second request; an answer nobody fetched would be
        // left over for the next row.
        if (!c.holdsBack) server.Enqueue(HttpAnswer::Status(404));
        const qsizetype before = Sent();
        const ReleaseApiResult next = Get();
        EXPECT_EQ(Sent(), c.holdsBack ? before : before + 1);
        EXPECT_EQ(next.Status, c.holdsBack ? ReleaseApiStatus::Throttled : ReleaseApiStatus::NotFound);
    }
}

TEST_F(ReleaseManagerApiClientTest, LaterAnswersReplaceOrKeepTheRememberedTime) {
    // The window runs until T0 + 600 s. Moving the clock to T0 + 700 s lets the following calls
    // reach the server.
    server.Enqueue(HttpAnswer::Status(429, {{"Retry-After", "600"}}));
    Get();
    // An unreadable 429 leaves the old entry in place.
    clock->Set(T0.addSecs(700));
    server.Enqueue(HttpAnswer::Status(429, {{"Retry-After", "whenever"}}));
    EXPECT_FALSE(Get().RetryAfterUtc.has_value());
    // A second readable one replaces it, also with an earlier time.
    server.Enqueue(HttpAnswer::Status(429, {{"Retry-After", "Fri, 01 May 2026 12:05:00 GMT"}}));
    // 12:05:00 is T0 + 300 s, already past for a clock at T0 + 700 s. The time is reported, but
    // the next call still goes out.
    EXPECT_EQ(Get().RetryAfterUtc, T0.addSecs(300));
    server.Enqueue(HttpAnswer::Status(404));
    EXPECT_EQ(Get().Status, ReleaseApiStatus::NotFound);
    // Every call in this test was sent: three answered with 429 and one with 404.
    EXPECT_EQ(Sent(), 4);
}

TEST_F(ReleaseManagerApiClientTest, CancelledTokenWithAndWithoutAnOpenWindow) {
    std::stop_source cancelled;
    cancelled.request_stop();
    // A token that is already stopped ends the call before anything is sent.
    EXPECT_THROW(Get(QStringLiteral("linux-x64"), QStringLiteral("stable"), cancelled.get_token()), OperationCanceled);
    EXPECT_EQ(Sent(), 0);

    server.Enqueue(HttpAnswer::Status(429, {{"Retry-After", "60"}}));
    Get();
    // With a window open the same stopped token does not throw. The window is checked first, and
    // the held answer needs no work that could be cancelled.
    const ReleaseApiResult held = Get(QStringLiteral("linux-x64"), QStringLiteral("stable"), cancelled.get_token());
    EXPECT_EQ(held.Status, ReleaseApiStatus::Throttled);
}

TEST_F(ReleaseManagerApiClientTest, TimeOutBeforeTheHeadersIsNotACancellation) {
    // Replaces the fixture's 10 s, so the test ends quickly while the server stays silent.
    http->SetTimeout(std::chrono::milliseconds(300));
    server.Enqueue(HttpAnswer::Silence());
    // Has its own exception type, so callers can tell a slow server from their own stop request,
    // which gives OperationCanceled.
    EXPECT_THROW(Get(), RequestTimedOut);
    EXPECT_TRUE(cache->saved.empty());
}

TEST_F(ReleaseManagerApiClientTest, ABodyThatStallsOrTricklesEndsWithinTheBodyBound) {
    // A separate limit for the body. The headers arrive promptly here, and the fixture's 10 s
    // would let the trickling body finish.
    http->SetBodyTimeout(std::chrono::milliseconds(500));
    HttpAnswer stalled = HttpAnswer::Json(R"({"version":"1.0.0"})");
    // Sends the first five bytes of the body and then nothing more.
    stalled.stallAfterBodyBytes = 5;
    // Never silent for long, but 2 s in all: only a bound on the whole ends it.
    HttpAnswer trickling = HttpAnswer::Json(R"({"version":"1.0.0"})");
    // The gaps of 100 ms are far below the 500 ms limit, so a timer restarted at each read would
    // never fire.
    trickling.trickleInterval = std::chrono::milliseconds(100);
    for (const HttpAnswer& answer : {stalled, trickling}) {
        server.Enqueue(answer);
        EXPECT_THROW(Get(), RequestTimedOut);
        EXPECT_TRUE(cache->saved.empty());
    }
}

TEST_F(ReleaseManagerApiClientTest, CallerCancellationDuringTheRequest) {
    server.Enqueue(HttpAnswer::Silence());
    std::stop_source source;
    // The timer fires inside the event loop that Get runs while waiting, so the stop arrives in
    // the middle of the request. Capturing source by reference works because the silent server
    // keeps Get waiting until then, well within the 10 s time-out.
    QTimer::singleShot(100, [&source] { source.request_stop(); });
    EXPECT_THROW(Get(QStringLiteral("linux-x64"), QStringLiteral("stable"), source.get_token()), OperationCanceled);
}

TEST_F(ReleaseManagerApiClientTest, FailedSaveEndsTheCall) {
    // The release has been read by the time the save fails, but the call passes the cache's
    // exception on instead of returning the release.
    cache->failSave = true;
    server.Enqueue(HttpAnswer::Json(R"({"version":"1.0.0"})"));
    EXPECT_THROW(Get(), std::runtime_error);
}

TEST_F(ReleaseManagerApiClientTest, UnreachableServiceIsARequestError) {
    quint16 closedPort = 0;
    {
        // Opens a server just to learn a port number, then closes it at the end of the block, so
        // that a connection to this port finds nobody listening.
        HttpServer gone;
        closedPort = gone.Port();
    }
    options->SiteUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort));
    client = MakeClient();
    // The base address set on the HTTP client is left alone, so the error depends on SiteUrl
    // deciding where the request goes.
    EXPECT_THROW(Get(), HttpRequestError);
}

}  // namespace
}  // namespace quorvel::update
