/*
 * Fetches the latest release for a platform key and channel and reports the outcome as a
 * ReleaseApiResult. GetLatestAsync checks the remembered retry time, loads the cache entry, sends
 * the request and branches on the status code: 304 is answered from the cache, 200 is parsed and
 * saved, and other codes go to HandleNonSuccess. The cache is written only after the body has
 * parsed, so an unreadable answer leaves the earlier entry in place.
 */
#include "update/release_manager_api_client.h"

#include "update/json_error.h"
#include "update/release_json.h"
#include "update/text_checks.h"
#include "update/update_texts.h"

namespace quorvel::update {
namespace {

// A release record is a few hundred bytes; anything far larger is not one,
// and must not be buffered without limit.
constexpr qsizetype MaxReleaseBodyBytes = 1024 * 1024;

// Encodes reserved characters too, so a value stays within its place in the path: a/b becomes
// a%2Fb. The result is plain ASCII, which makes Latin-1 enough.
QString Escape(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

}  // namespace

ReleaseManagerApiClient::ReleaseManagerApiClient(std::shared_ptr<const HttpClient> httpClient,
                                                 std::shared_ptr<const ReleaseManagerOptions> options,
                                                 std::shared_ptr<IReleaseCacheStore> cacheStore,
                                                 const QLoggingCategory& logger,
                                                 std::shared_ptr<const IClock> clock)
    : logger_(logger) {
    // Runs before anything is stored, so bad options never yield a client. BuildRequestUri
    // dereferences SiteUrl without a test because of this check.
    options->Validate();
    httpClient_ = std::move(httpClient);
    options_ = std::move(options);
    cacheStore_ = std::move(cacheStore);
    clock_ = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

// The texts are taken by value because the coroutine uses them after it has been suspended, when a
// caller's originals may be gone.
QCoro::Task<ReleaseApiResult> ReleaseManagerApiClient::GetLatestAsync(QString platformKey, QString channel,
                                                                      std::stop_token token) {
    const QString requestKey = BuildRequestKey(platformKey, channel);
    const QDateTime retryNotBefore = GetRetryNotBefore(requestKey);
    // Strictly later: once the clock reaches the remembered time, the request goes out again.
    if (retryNotBefore > clock_->UtcNow()) co_return ThrottledByRetryWindow(retryNotBefore);

    const std::optional<ReleaseCacheEntry> cached =
        co_await cacheStore_->GetAsync(options_->ProductCode, platformKey, channel, token);
    // An entry may exist with a null release, and that counts as nothing cached.
    const bool hasCachedRelease = cached && cached->Release;

    QList<HttpHeader> headers;
    // The tag is sent only when there is a release to return, since a 304 answer brings no body of
    // its own.
    if (hasCachedRelease && !IsBlank(cached->ETag) && CanSendEntityTag(*cached->ETag))
        headers.append(HttpHeader(IfNoneMatchHeader, cached->ETag->toLatin1()));

    const std::unique_ptr<HttpResponse> response =
        co_await httpClient_->GetAsync(BuildRequestUri(platformKey, channel), headers, token);

    if (response->StatusCode() == 304) {
        if (!hasCachedRelease) {
            Warn(NotModifiedWithoutCacheWarning.toString());
            co_return Failed(NotModifiedWithoutCacheMessage.toString());
        }
        ReleaseApiResult result;
        result.Status = ReleaseApiStatus::Success;
        result.Release = cached->Release;
        result.UsedCachedResponse = true;
        result.Message = CachedReleaseCurrentMessage.toString();
        co_return result;
    }
    if (response->StatusCode() != 200) co_return HandleNonSuccess(*response, requestKey);

    std::shared_ptr<const LatestReleaseResponse> release = co_await DeserializeReleaseAsync(*response, token);
    ReleaseCacheEntry entry;
    entry.ProductCode = options_->ProductCode;
    entry.Platform = platformKey;
    entry.Channel = channel;
    // Replaces the old tag even when the answer has none; the next request then goes out without a
    // condition.
    entry.ETag = ReadEntityTag(response->HeaderValues("ETag"));
    entry.Release = release;
    // The result is built only after the save has finished, so an exception from the store reaches
    // the caller in place of the release.
    co_await cacheStore_->SaveAsync(std::move(entry), token);

    ReleaseApiResult result;
    result.Status = ReleaseApiStatus::Success;
    result.Release = std::move(release);
    result.Message = ReleaseReceivedMessage.toString();
    co_return result;
}

// Uses the texts unescaped and with their case, so "beta" and "Beta" have separate retry times.
QString ReleaseManagerApiClient::BuildRequestKey(const QString& platformKey, const QString& channel) const {
    return options_->ProductCode.value_or(QString()) + RequestKeySeparator + platformKey + RequestKeySeparator +
           channel;
}

// The pieces are already percent-encoded, hence fromEncoded; the reference is then resolved
// against SiteUrl.
QUrl ReleaseManagerApiClient::BuildRequestUri(const QString& platformKey, const QString& channel) const {
    const QString reference =
        Concat({RequestPathPiece1, Escape(options_->ProductCode.value_or(QString())), RequestPathPiece2,
                RequestPathPiece3, Escape(platformKey), RequestPathPiece4, Escape(channel)});
    return options_->SiteUrl->resolved(QUrl::fromEncoded(reference.toLatin1(), QUrl::StrictMode));
}

QCoro::Task<std::shared_ptr<LatestReleaseResponse>> ReleaseManagerApiClient::DeserializeReleaseAsync(
    HttpResponse& response, std::stop_token token) {
    QByteArray body;
    for (QByteArray piece = co_await response.ReadSomeAsync(token); !piece.isEmpty();
         piece = co_await response.ReadSomeAsync(token)) {
        // Tested before appending, so the buffer never grows past the limit: 1048000 bytes held
        // and a piece of 1000 make 1049000, above 1048576, and throw. An empty piece marks the end
        // of the body.
        if (body.size() + piece.size() > MaxReleaseBodyBytes)
            throw JsonError("The release answer is too large to be a release record.");
        body.append(piece);
    }
    std::shared_ptr<LatestReleaseResponse> release = ReleaseFromJson(ParseJsonText(body));
    // Keeps the rule that a successful 200 result carries a release.
    if (!release) throw JsonError(NullReleaseJsonMessage.toString().toStdString());
    co_return release;
}

// Builds the answer for a request that is not sent; the message shows the time in UTC, whatever
// zone the value has.
ReleaseApiResult ReleaseManagerApiClient::ThrottledByRetryWindow(const QDateTime& retryNotBefore) const {
    ReleaseApiResult result;
    result.Status = ReleaseApiStatus::Throttled;
    result.RetryAfterUtc = retryNotBefore;
    result.Message = Concat({RetryWindowMessageLead, retryNotBefore.toUTC().toString(RetryWindowInstantFormat),
                             ReleaseMessageSuffix});
    return result;
}

// The category's level is tested here because QMessageLogger::warning() called without a category
// does not consult it.
void ReleaseManagerApiClient::Warn(const QString& message) const {
    if (logger_.isWarningEnabled())
        QMessageLogger(__FILE__, __LINE__, Q_FUNC_INFO, logger_.categoryName()).warning().noquote() << message;
}

}  // namespace quorvel::update
