/*
 * Tests the update service with its three collaborators replaced by fakes, so that each outcome
 * can be set up without a network. In a check made through the fixture, the fakes supply the
 * installed version and platform key, the client fake answers, throws or suspends, and the outcome
 * comes back as a shared result object. Comparing those pointers tells a kept result from a new
 * one. Tests of overlapping checks start several tasks before waiting for any, and rely on the
 * gate serving them in arrival order. The evaluation tests at the end call static functions and
 * need no service.
 */
#include "update/http_errors.h"
#include "update/json_error.h"
#include "update/platform_key_resolver.h"
#include "update/update_service.h"
#include "update/update_log.h"
#include "update/update_texts.h"
#include "update/waker.h"

#include "base/errors.h"
#include "support/event_loop.h"
#include "support/warning_recorder.h"

#include <gtest/gtest.h>

#include <QCoroSignal>

#include <functional>

namespace quorvel::update {
namespace {

using quorvel::test::wait;

// Gives the prepared answer after two optional steps, in this order: a suspension, then fail. The
// call is counted before either, so a test can see that a request has begun while it is still
// suspended.
class FakeReleaseClient : public IReleaseManagerApiClient {
public:
    QCoro::Task<ReleaseApiResult> GetLatestAsync(QString platformKey, QString channel,
                                                 std::stop_token token) override {
        ++calls;
        lastPlatformKey = platformKey;
        lastChannel = channel;
        // Cleared before suspending, so just one call is held. A check that follows it through the
        // gate runs straight on without a second wake.
        if (hold) {
            hold = false;
            co_await qCoro(&resume, &Waker::Woken);
        }
        // Runs after the suspension, so a stop requested while the call was held is visible in the
        // token. If fail returns without throwing, the answer is given as usual.
        if (fail) fail(token);
        co_return ReleaseApiResult(answer);  // a copy: co_return would move from the member
    }

    ReleaseApiResult answer;
    std::function<void(std::stop_token)> fail;  // throws instead of answering
    bool hold = false;                          // suspend the next call until resume wakes
    Waker resume;
    int calls = 0;
    QString lastPlatformKey, lastChannel;
};

// Counts the call before it may throw, so failed attempts are included in the fixture's total.
class FakePlatformResolver : public IPlatformResolver {
public:
    PlatformResolution ResolveCurrent() override {
        ++calls;
        if (fail) throw std::runtime_error("no platform");
        return resolution;
    }
    PlatformResolution resolution{true, LinuxX64PlatformKey.toString()};
    bool fail = false;
    int calls = 0;
};

class FakeVersionProvider : public IInstalledVersionProvider {
public:
    QString GetInstalledVersion() override {
        ++calls;
        if (fail) throw std::runtime_error("no version");
        return version;
    }
    // Lies between the versions the tests offer: 1.3.0 is an update to it, 1.0.0 is not.
    QString version = QStringLiteral("1.2.0");
    bool fail = false;
    int calls = 0;
};

// A release with an absolute https link and a known source type, so the version alone decides how
// it is judged. It is returned as non-const so that a test can spoil a single field.
std::shared_ptr<LatestReleaseResponse> Release(const QString& version) {
    auto release = std::make_shared<LatestReleaseResponse>();
    release->Version = version;
    release->DownloadUrl = QStringLiteral("https://downloads.example.test/quorvel.tar.gz");
    release->SourceType = QStringLiteral("direct");
    return release;
}

ReleaseApiResult Success(std::shared_ptr<const LatestReleaseResponse> release) {
    ReleaseApiResult answer;
    answer.Status = ReleaseApiStatus::Success;
    answer.Release = std::move(release);
    return answer;
}

// Left unchanged, the fakes offer 1.3.0 to an installed 1.2.0, so a check finds an update. The
// service is declared last because its initialiser uses the four pointers above it. It is built
// before the constructor body runs, so the beta channel reaches it only through the shared options
// object.
class UpdateServiceTest : public ::testing::Test {
protected:
    UpdateServiceTest() {
        options->Channel = QStringLiteral("beta");
        client->answer = Success(Release(QStringLiteral("1.3.0")));
    }

    std::shared_ptr<const UpdateCheckResult> Check(bool bypassCache, std::stop_token token = {}) {
        return wait(service.CheckForUpdatesAsync(bypassCache, token));
    }

    // The sum over all three fakes: if it stays the same, a check consulted none of them.
    int Calls() const { return client->calls + resolver->calls + versions->calls; }

    std::shared_ptr<FakeReleaseClient> client = std::make_shared<FakeReleaseClient>();
    std::shared_ptr<FakePlatformResolver> resolver = std::make_shared<FakePlatformResolver>();
    std::shared_ptr<FakeVersionProvider> versions = std::make_shared<FakeVersionProvider>();
    std::shared_ptr<ReleaseManagerOptions> options = std::make_shared<ReleaseManagerOptions>();
    UpdateService service{client, resolver, versions, options};
};

TEST_F(UpdateServiceTest, AsksWithTheKeyAndTheConfiguredChannel) {
    const auto result = Check(false);
    EXPECT_EQ(result->Status, UpdateCheckStatus::UpdateAvailable);
    EXPECT_EQ(result->Message, QStringLiteral("Version 1.3.0 is available."));
    EXPECT_EQ(result->InstalledVersion, QStringLiteral("1.2.0"));
    EXPECT_EQ(result->PlatformKey, LinuxX64PlatformKey.toString());
    // Compares pointers: the client's release object is passed on, not copied.
    EXPECT_EQ(result->Release, client->answer.Release);
    EXPECT_EQ(client->lastPlatformKey, LinuxX64PlatformKey.toString());
    EXPECT_EQ(client->lastChannel, QStringLiteral("beta"));
}

TEST_F(UpdateServiceTest, CachedResultIsTheSameObjectUntilBypassed) {
    // Failures are kept as well: until a caller bypasses the cache, the same failed result is
    // returned without another request.
    client->answer.Status = ReleaseApiStatus::Failed;
    const auto first = Check(false);
    EXPECT_EQ(first->Status, UpdateCheckStatus::Failed);
    const int calls = Calls();
    EXPECT_EQ(Check(false), first);
    EXPECT_EQ(Check(false), first);
    EXPECT_EQ(Calls(), calls);

    // 1.0.0 is below the installed 1.2.0, so the new result differs from the failed one in status
    // too. The last line of the test shows that a bypassing check also replaces the kept result.
    client->answer = Success(Release(QStringLiteral("1.0.0")));
    const auto fresh = Check(true);
    // The test still owns the first result, so its address cannot be reused and a different
    // pointer proves a new object.
    EXPECT_NE(fresh, first);
    EXPECT_EQ(fresh->Status, UpdateCheckStatus::UpToDate);
    EXPECT_EQ(Check(false), fresh);
}

TEST_F(UpdateServiceTest, MapsTheClientStatuses) {
    const QDateTime retry(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
    // Several client statuses share one outcome. The last row casts a bare number to the status
    // type and expects the same plain failure as the Failed row, so the mapping must cope with
    // values it has no case for.
    const struct {
        ReleaseApiStatus status;
        std::optional<QDateTime> retryAfter;
        UpdateCheckStatus expected;
        QStringView message;
    } cases[] = {
        {ReleaseApiStatus::NotFound, std::nullopt, UpdateCheckStatus::ReleaseNotFound, ReleaseNotFoundMessage},
        {ReleaseApiStatus::Throttled, retry, UpdateCheckStatus::TemporarilyUnavailable, GeneralUpdateCheckMessage},
        {ReleaseApiStatus::Throttled, std::nullopt, UpdateCheckStatus::TemporarilyUnavailable,
         GeneralUpdateCheckMessage},
        {ReleaseApiStatus::ServiceUnavailable, std::nullopt, UpdateCheckStatus::TemporarilyUnavailable,
         GeneralUpdateCheckMessage},
        {ReleaseApiStatus::BadRequest, std::nullopt, UpdateCheckStatus::Failed, GeneralUpdateCheckMessage},
        {ReleaseApiStatus::Failed, std::nullopt, UpdateCheckStatus::Failed, GeneralUpdateCheckMessage},
        {static_cast<ReleaseApiStatus>(42), std::nullopt, UpdateCheckStatus::Failed, GeneralUpdateCheckMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        client->answer = ReleaseApiResult{};
        client->answer.Status = c.status;
        client->answer.RetryAfterUtc = c.retryAfter;
        client->answer.Release = Release(QStringLiteral("9.0.0"));  // ignored unless Success
        // Has to bypass, or each row after the first would get the first row's result.
        const auto result = Check(true);
        EXPECT_EQ(result->Status, c.expected);
        EXPECT_EQ(result->Message, c.message.toString());
        // Only a throttled answer may carry a retry time, and it may also lack one, as the third
        // row shows.
        EXPECT_EQ(result->RetryAfterUtc, c.status == ReleaseApiStatus::Throttled ? c.retryAfter : std::nullopt);
        EXPECT_FALSE(result->Release);
        EXPECT_EQ(result->PlatformKey, LinuxX64PlatformKey.toString());
        EXPECT_EQ(result->InstalledVersion, QStringLiteral("1.2.0"));
        EXPECT_TRUE(result->CanContinue());
    }
}

TEST_F(UpdateServiceTest, ErrorsOfTheExchangeBecomeResults) {
    // These checks run with an empty token, which can never be stopped. A cancellation thrown by
    // the client therefore cannot be the caller's own and is reported as a time-out.
    const struct {
        const char* name;
        std::function<void(std::stop_token)> fail;
        UpdateCheckStatus expected;
        QStringView message;
        QStringList logged;  // the HTTP client logs the failed exchanges itself
    } cases[] = {
        {"time-out", [](std::stop_token) { throw RequestTimedOut("late"); },
         UpdateCheckStatus::TemporarilyUnavailable, TimeoutMessage, {}},
        {"cancellation nobody asked for", [](std::stop_token) { throw OperationCanceled(); },
         UpdateCheckStatus::TemporarilyUnavailable, TimeoutMessage, {}},
        {"secure channel", [](std::stop_token) { throw SecureChannelError("bad certificate"); },
         UpdateCheckStatus::Failed, SecureChannelFailedMessage, {}},
        {"no connection", [](std::stop_token) { throw HttpRequestError("refused"); }, UpdateCheckStatus::Failed,
         ConnectionFailedMessage, {}},
        {"unreadable release", [](std::stop_token) { throw JsonError("bad json"); }, UpdateCheckStatus::Failed,
         UnreadableReleaseMessage, {QStringLiteral("The release could not be read: bad json")}},
        {"anything else", [](std::stop_token) { throw std::runtime_error("cache store broke"); },
         UpdateCheckStatus::Failed, GeneralUpdateCheckMessage,
         {QStringLiteral("The update check failed: cache store broke")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        client->fail = c.fail;
        // Made anew for each row and in place before the check, so that a warning is counted
        // against the row that caused it.
        const test::WarningRecorder log(UpdateServiceLog());
        const auto result = Check(true);
        EXPECT_EQ(log.Warnings(), c.logged);
        EXPECT_EQ(result->Status, c.expected);
        EXPECT_EQ(result->Message, c.message.toString());
        EXPECT_FALSE(result->Release || result->RetryAfterUtc);
        // The key is resolved before the request, so it is reported even when the exchange fails.
        EXPECT_EQ(result->PlatformKey, LinuxX64PlatformKey.toString());
    }
}

TEST_F(UpdateServiceTest, CallersOwnCancellationDuringTheRequestReachesTheCaller) {
    // Kept as the reference for the end of the test, where neither cancelled check may have
    // replaced it.
    const auto first = Check(false);
    std::stop_source source;
    source.request_stop();
    client->fail = [](std::stop_token token) {
        if (token.stop_requested()) throw OperationCanceled();
    };
    // A cancelled token already refuses the gate.
    EXPECT_THROW(Check(true, source.get_token()), OperationCanceled);
    // One cancelled while the request runs.
    std::stop_source during;
    // The order matters. The task starts at once and runs until the client suspends it; then the
    // token is stopped, and only then is the call woken, so fail finds the stop requested. As the
    // token is the caller's, the exception is passed on instead of becoming a time-out result.
    client->hold = true;
    auto pending = service.CheckForUpdatesAsync(true, during.get_token());
    during.request_stop();
    client->resume.WakeLater();
    EXPECT_THROW(wait(std::move(pending)), OperationCanceled);
    EXPECT_EQ(Check(false), first);
}

TEST_F(UpdateServiceTest, UnsupportedPlatformSendsNothing) {
    // A platform counts as supported only with both the flag and a key that is not blank. Each row
    // breaks at least one of these; the last has a good key but a false flag.
    const PlatformResolution cases[] = {
        PlatformResolution::Unsupported(),
        PlatformResolution(true, std::nullopt),
        PlatformResolution(true, QStringLiteral("   ")),
        PlatformResolution(false, QStringLiteral("linux-x64")),
    };
    for (const auto& resolution : cases) {
        resolver->resolution = resolution;
        const auto result = Check(true);
        EXPECT_EQ(result->Status, UpdateCheckStatus::UnsupportedPlatform);
        EXPECT_EQ(result->Message, UnsupportedPlatformMessage.toString());
        // Even the usable-looking key of the last row is left out of the result, while the
        // installed version is still reported.
        EXPECT_FALSE(result->PlatformKey.has_value());
        EXPECT_EQ(result->InstalledVersion, QStringLiteral("1.2.0"));
    }
    EXPECT_EQ(client->calls, 0);
}

// Unlike errors of the exchange, which become results, these exceptions pass through the service
// unchanged. Each check that follows a throw would hang if the gate had not been released.
TEST_F(UpdateServiceTest, ProviderAndResolverErrorsReachTheCallerAndLeaveTheCache) {
    const auto first = Check(false);
    versions->fail = true;
    EXPECT_THROW(Check(true), std::runtime_error);
    versions->fail = false;
    resolver->fail = true;
    EXPECT_THROW(Check(true), std::runtime_error);
    resolver->fail = false;
    // The gate is free again and the cached result is the old one.
    EXPECT_EQ(Check(false), first);
}

TEST_F(UpdateServiceTest, ACallArrivingDuringACheckWaitsAndTakesItsResult) {
    client->hold = true;
    // Tasks start at once, so this one holds the gate and is suspended in the client before the
    // next two line up behind it in that order.
    auto running = service.CheckForUpdatesAsync(true, {});
    auto waiting = service.CheckForUpdatesAsync(false, {});
    auto bypassing = service.CheckForUpdatesAsync(true, {});
    // Both later checks are still queued; neither has reached the client.
    EXPECT_EQ(client->calls, 1);
    // Must come before the first wait, or the held call would never finish.
    client->resume.WakeLater();
    const auto first = wait(std::move(running));
    // This check finds the result that the first one has just stored and returns the same object.
    // The bypassing one ignores it and asks the client again, which makes two calls.
    EXPECT_EQ(wait(std::move(waiting)), first);
    EXPECT_NE(wait(std::move(bypassing)), first);
    EXPECT_EQ(client->calls, 2);
}

TEST_F(UpdateServiceTest, CancellationWhileWaitingForTheGate) {
    client->hold = true;
    auto running = service.CheckForUpdatesAsync(true, {});
    std::stop_source source;
    auto waiting = service.CheckForUpdatesAsync(false, source.get_token());
    source.request_stop();
    // Ends while the first check still holds the gate, so a cancelled waiter does not depend on
    // the gate being released.
    EXPECT_THROW(wait(std::move(waiting)), OperationCanceled);
    client->resume.WakeLater();
    const auto first = wait(std::move(running));
    // Only the held check ever reached the client.
    EXPECT_EQ(client->calls, 1);
    // The cancelled waiter neither took nor freed the gate.
    EXPECT_EQ(Check(false), first);
}

TEST(UpdateServiceEvaluationTest, JudgesTheRelease) {
    // Changes one field of an otherwise acceptable 1.3.0 release, so that a refusal has a single
    // cause.
    const auto with = [](std::function<void(LatestReleaseResponse&)> change) {
        auto release = Release(QStringLiteral("1.3.0"));
        change(*release);
        return std::shared_ptr<const LatestReleaseResponse>(release);
    };
    // Versions are compared by number, not as text: an installed 1.10.0 is newer than 1.3.0
    // because 10 exceeds 3. A difference in build metadata alone offers no update, whereas a final
    // release does replace its own pre-release. The message repeats the version as received, with
    // its v and build part.
    const struct {
        const char* name;
        std::shared_ptr<const LatestReleaseResponse> release;
        QString installed;
        UpdateCheckStatus expected;
        QString message;
    } cases[] = {
        {"no release", nullptr, QStringLiteral("1.0.0"), UpdateCheckStatus::Failed, NoReleaseMessage.toString()},
        {"installed unreadable", Release(QStringLiteral("1.3.0")), QStringLiteral("dev build"),
         UpdateCheckStatus::Failed, InstalledVersionMessage.toString()},
        {"release version unreadable", Release(QStringLiteral("latest")), QStringLiteral("1.0.0"),
         UpdateCheckStatus::Failed, ReleaseVersionMessage.toString()},
        {"release version none", with([](auto& r) { r.Version = std::nullopt; }), QStringLiteral("1.0.0"),
         UpdateCheckStatus::Failed, ReleaseVersionMessage.toString()},
        {"relative link", with([](auto& r) { r.DownloadUrl = QStringLiteral("/download/q.tar.gz"); }),
         QStringLiteral("1.0.0"), UpdateCheckStatus::Failed, DownloadLinkMessage.toString()},
        {"file link", with([](auto& r) { r.DownloadUrl = QStringLiteral("file:///etc/passwd"); }),
         QStringLiteral("1.0.0"), UpdateCheckStatus::Failed, DownloadLinkMessage.toString()},
        {"no source type", with([](auto& r) { r.SourceType = std::nullopt; }), QStringLiteral("1.0.0"),
         UpdateCheckStatus::Failed, SourceTypeMessage.toString()},
        {"unknown source type", with([](auto& r) { r.SourceType = QStringLiteral("torrent"); }),
         QStringLiteral("1.0.0"), UpdateCheckStatus::Failed, SourceTypeMessage.toString()},
        {"source type in capitals", with([](auto& r) { r.SourceType = QStringLiteral("PAGE"); }),
         QStringLiteral("1.0.0"), UpdateCheckStatus::UpdateAvailable, QStringLiteral("Version 1.3.0 is available.")},
        {"link scheme in capitals", with([](auto& r) { r.DownloadUrl = QStringLiteral("HTTP://example.test/q"); }),
         QStringLiteral("1.0.0"), UpdateCheckStatus::UpdateAvailable, QStringLiteral("Version 1.3.0 is available.")},
        {"equal", Release(QStringLiteral("1.3.0")), QStringLiteral("1.3.0"), UpdateCheckStatus::UpToDate,
         UpToDateMessage.toString()},
        {"lower", Release(QStringLiteral("1.3.0")), QStringLiteral("1.10.0"), UpdateCheckStatus::UpToDate,
         UpToDateMessage.toString()},
        {"equal but for build metadata", Release(QStringLiteral("1.3.0+b7")), QStringLiteral("1.3.0"),
         UpdateCheckStatus::UpToDate, UpToDateMessage.toString()},
        {"release over its own pre-release", Release(QStringLiteral("1.3.0")), QStringLiteral("1.3.0-rc.1"),
         UpdateCheckStatus::UpdateAvailable, QStringLiteral("Version 1.3.0 is available.")},
        {"version text kept as received", Release(QStringLiteral("v2.0.0-beta.1+sha.9")), QStringLiteral("1.9"),
         UpdateCheckStatus::UpdateAvailable, QStringLiteral("Version v2.0.0-beta.1+sha.9 is available.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::WarningRecorder log(UpdateServiceLog());
        // The key is an arbitrary text: evaluation copies it into the result without checking it.
        const auto result = UpdateService::EvaluateRelease(c.release, c.installed, QStringLiteral("key"));
        EXPECT_EQ(result->Status, c.expected);
        EXPECT_EQ(result->Message, c.message);
        // Only a release that passed all the checks is handed on, whether or not it is newer. A
        // refused one is dropped from the result and leaves exactly one warning, which ends with
        // the message the caller sees.
        const bool judged = c.expected == UpdateCheckStatus::UpdateAvailable ||
                            c.expected == UpdateCheckStatus::UpToDate;
        const QStringList refusal{QStringLiteral("The offered release was refused: ") + c.message};
        EXPECT_EQ(log.Warnings(), judged ? QStringList() : refusal);
        EXPECT_EQ(result->Release, judged ? c.release : nullptr);
        EXPECT_EQ(result->InstalledVersion, c.installed);
        EXPECT_EQ(result->PlatformKey, QStringLiteral("key"));
        EXPECT_FALSE(result->RetryAfterUtc);
    }
}

TEST(UpdateServiceEvaluationTest, DownloadLinks) {
    // Accepted links are absolute http or https addresses with a host; the case of the scheme does
    // not matter. The refused rows lack a link, a scheme or a host, use another scheme, or have a
    // space in the host name.
    const std::pair<std::optional<QString>, bool> cases[] = {
        {QStringLiteral("https://example.test/q.tar.gz"), true},
        {QStringLiteral("http://127.0.0.1:8080/q?x=1"), true},
        {QStringLiteral("HTTPS://EXAMPLE.TEST/"), true},
        {std::nullopt, false},
        {QString(), false},
        {QStringLiteral("q.tar.gz"), false},
        {QStringLiteral("//example.test/q"), false},
        {QStringLiteral("ftp://example.test/q"), false},
        {QStringLiteral("mailto:someone@example.test"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("https:///no-host"), false},
        {QStringLiteral("http://exa mple.test/"), false},
    };
    for (const auto& [link, accepted] : cases) {
        // Starts with a leftover value so that a refusal has to clear it, not merely leave it
        // alone.
        std::optional<QUrl> uri = QUrl(QStringLiteral("https://stale.test/"));
        EXPECT_EQ(UpdateService::TryGetDownloadUri(link, uri), accepted) << link.value_or(QStringLiteral("<none>")).toStdString();
        EXPECT_EQ(uri.has_value(), accepted);
        if (accepted) {
            // QUrl stores the scheme in lower case, so HTTPS comes back as https.
            EXPECT_EQ(uri->scheme(), uri->scheme().toLower());
        }
    }
}

}  // namespace
}  // namespace quorvel::update
