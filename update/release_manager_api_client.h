#pragma once
// The update library's only way to the release service: at most one GET per
// call, conditional on the entity tag of the release fetched last time, the
// fetched release kept in the release cache, and nothing sent while a retry
// time remembered for the same product, platform key and channel lies ahead.
// One instance serves the whole process; calls may overlap and may come from
// any thread (each continues on its caller's thread). Errors of the cache,
// the exchange and the body pass through unchanged.
#include "update/clock.h"
#include "update/http_client.h"
#include "update/i_release_cache_store.h"
#include "update/i_release_manager_api_client.h"
#include "update/release_manager_options.h"
#include "update/http_header_values.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QString>
#include <QUrl>

#include <map>
#include <memory>
#include <mutex>

namespace quorvel::update {

class ReleaseManagerApiClient : public IReleaseManagerApiClient {
public:
    // Validates the options first (quorvel::InvalidOperation). The HTTP client
    // is used as given: the composition root sets its base address and its
    // 10-second time-out. A null clock means the system clock.
    ReleaseManagerApiClient(std::shared_ptr<const HttpClient> httpClient,
                            std::shared_ptr<const ReleaseManagerOptions> options,
                            std::shared_ptr<IReleaseCacheStore> cacheStore, const QLoggingCategory& logger,
                            std::shared_ptr<const IClock> clock = nullptr);

    QCoro::Task<ReleaseApiResult> GetLatestAsync(QString platformKey, QString channel,
                                                 std::stop_token token) override;

private:
    QString BuildRequestKey(const QString& platformKey, const QString& channel) const;
    QUrl BuildRequestUri(const QString& platformKey, const QString& channel) const;
    static QCoro::Task<std::shared_ptr<LatestReleaseResponse>> DeserializeReleaseAsync(HttpResponse& response,
                                                                                        std::stop_token token);
    ReleaseApiResult ThrottledByRetryWindow(const QDateTime& retryNotBefore) const;

    // Answers other than 200 and 304, and the retry-not-before table.
    ReleaseApiResult HandleNonSuccess(const HttpResponse& response, const QString& requestKey);
    std::optional<QDateTime> ResolveRetryAfter(const std::optional<RetryCondition>& retryAfter) const;
    QDateTime GetRetryNotBefore(const QString& requestKey) const;
    void SetRetryNotBefore(const QString& requestKey, const QDateTime& retryNotBefore);
    static ReleaseApiResult Failed(QString message);
    void Warn(const QString& message) const;

    mutable std::mutex lock_;  // guards retryNotBefore_ only
    std::map<QString, QDateTime> retryNotBefore_;  // ordinal keys
    std::shared_ptr<const HttpClient> httpClient_;
    std::shared_ptr<const ReleaseManagerOptions> options_;
    std::shared_ptr<IReleaseCacheStore> cacheStore_;
    const QLoggingCategory& logger_;
    std::shared_ptr<const IClock> clock_;
};

}  // namespace quorvel::update
