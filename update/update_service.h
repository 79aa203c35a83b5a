#pragma once
// The update check the pages use: one check at a time behind a one-slot
// gate, the last result kept for the life of the process and handed to every
// caller that does not bypass it. Answers of the release service, its time-
// out and failures of the exchange become results; errors of the version
// provider and the platform resolver, a cancellation while waiting for the
// gate, and the caller's own cancellation during the request reach the
// caller. Call it from one thread (the UI thread); it continues there.
#include "update/async_gate.h"
#include "update/i_installed_version_provider.h"
#include "update/i_platform_resolver.h"
#include "update/i_release_manager_api_client.h"
#include "update/i_update_service.h"
#include "update/release_manager_options.h"

#include <QUrl>

#include <memory>
#include <optional>

namespace quorvel::update {

class UpdateService : public IUpdateService {
public:
    UpdateService(std::shared_ptr<IReleaseManagerApiClient> releaseClient,
                  std::shared_ptr<IPlatformResolver> platformResolver,
                  std::shared_ptr<IInstalledVersionProvider> installedVersionProvider,
                  std::shared_ptr<const ReleaseManagerOptions> options);

    QCoro::Task<std::shared_ptr<const UpdateCheckResult>> CheckForUpdatesAsync(bool bypassCache,
                                                                                std::stop_token token) override;

    // True only for an absolute http or https address with a host; uri then
    // holds it, otherwise none.
    static bool TryGetDownloadUri(const std::optional<QString>& url, std::optional<QUrl>& uri);

    // Judges a release received from the release service.
    static std::shared_ptr<const UpdateCheckResult> EvaluateRelease(
        std::shared_ptr<const LatestReleaseResponse> release, const QString& installedVersion,
        const QString& platformKey);
    static bool IsSupportedSourceType(const std::optional<QString>& sourceType);

private:
    QCoro::Task<std::shared_ptr<const UpdateCheckResult>> CheckCoreAsync(std::stop_token token);
    static std::shared_ptr<const UpdateCheckResult> FromApiResult(const ReleaseApiResult& answer,
                                                                  const QString& installedVersion,
                                                                  const QString& platformKey);
    static std::shared_ptr<const UpdateCheckResult> Result(UpdateCheckStatus status, QString installedVersion,
                                                           std::optional<QString> platformKey, QString message,
                                                           std::shared_ptr<const LatestReleaseResponse> release,
                                                           std::optional<QDateTime> retryAfter);

    std::shared_ptr<IReleaseManagerApiClient> releaseClient_;
    std::shared_ptr<IPlatformResolver> platformResolver_;
    std::shared_ptr<IInstalledVersionProvider> installedVersionProvider_;
    std::shared_ptr<const ReleaseManagerOptions> options_;
    AsyncGate gate_;
    std::shared_ptr<const UpdateCheckResult> cachedResult_;
};

}  // namespace quorvel::update
