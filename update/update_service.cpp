#include "update/update_service.h"

#include "base/errors.h"
#include "update/http_errors.h"
#include "update/json_error.h"
#include "update/semantic_version.h"
#include "update/text_checks.h"
#include "update/update_log.h"
#include "update/update_texts.h"

namespace quorvel::update {
namespace {

// Frees the gate however the guarded scope ends.
class GateHold {
public:
    explicit GateHold(AsyncGate& gate) : gate_(gate) {}
    ~GateHold() { gate_.Release(); }
    GateHold(const GateHold&) = delete;
    GateHold& operator=(const GateHold&) = delete;

private:
    AsyncGate& gate_;
};

}  // namespace

UpdateService::UpdateService(std::shared_ptr<IReleaseManagerApiClient> releaseClient,
                             std::shared_ptr<IPlatformResolver> platformResolver,
                             std::shared_ptr<IInstalledVersionProvider> installedVersionProvider,
                             std::shared_ptr<const ReleaseManagerOptions> options)
    : releaseClient_(std::move(releaseClient)),
      platformResolver_(std::move(platformResolver)),
      installedVersionProvider_(std::move(installedVersionProvider)),
      options_(std::move(options)) {}

QCoro::Task<std::shared_ptr<const UpdateCheckResult>> UpdateService::CheckForUpdatesAsync(bool bypassCache,
                                                                                          std::stop_token token) {
    co_await gate_.WaitAsync(token);
    const GateHold hold(gate_);
    // A copy: QCoro 0.8's co_return moves from a named non-const object.
    if (!bypassCache && cachedResult_) co_return std::shared_ptr<const UpdateCheckResult>(cachedResult_);
    std::shared_ptr<const UpdateCheckResult> result = co_await CheckCoreAsync(token);
    cachedResult_ = result;
    co_return result;
}

QCoro::Task<std::shared_ptr<const UpdateCheckResult>> UpdateService::CheckCoreAsync(std::stop_token token) {
    const QString installedVersion = installedVersionProvider_->GetInstalledVersion();
    const PlatformResolution platform = platformResolver_->ResolveCurrent();
    if (!platform.IsSupported() || IsBlank(platform.PlatformKey()))
        co_return Result(UpdateCheckStatus::UnsupportedPlatform, installedVersion, std::nullopt,
                         UnsupportedPlatformMessage.toString(), nullptr, std::nullopt);

    const QString platformKey = *platform.PlatformKey();
    const auto failed = [&](QStringView message, UpdateCheckStatus status = UpdateCheckStatus::Failed) {
        return Result(status, installedVersion, platformKey, message.toString(), nullptr, std::nullopt);
    };
    try {
        const ReleaseApiResult answer =
            co_await releaseClient_->GetLatestAsync(platformKey, options_->Channel.value_or(QString()), token);
        co_return FromApiResult(answer, installedVersion, platformKey);
    } catch (const RequestTimedOut&) {
        co_return failed(TimeoutMessage, UpdateCheckStatus::TemporarilyUnavailable);
    } catch (const OperationCanceled&) {
        // A cancellation the caller did not ask for comes from a time-out
        // further down; the caller's own goes back to the caller.
        if (token.stop_requested()) throw;
        co_return failed(TimeoutMessage, UpdateCheckStatus::TemporarilyUnavailable);
    } catch (const SecureChannelError&) {
        co_return failed(SecureChannelFailedMessage);
    } catch (const HttpRequestError&) {
        co_return failed(ConnectionFailedMessage);
    } catch (const JsonError& error) {
        qCWarning(UpdateServiceLog).noquote() << "The release could not be read:" << error.what();
        co_return failed(UnreadableReleaseMessage);
    } catch (const std::exception& error) {
        // The HTTP client logs failed exchanges; anything else is logged here.
        qCWarning(UpdateServiceLog).noquote() << "The update check failed:" << error.what();
        co_return failed(GeneralUpdateCheckMessage);
    }
}

std::shared_ptr<const UpdateCheckResult> UpdateService::FromApiResult(const ReleaseApiResult& answer,
                                                                      const QString& installedVersion,
                                                                      const QString& platformKey) {
    const auto result = [&](UpdateCheckStatus status, QStringView message,
                             std::optional<QDateTime> retryAfter = std::nullopt) {
        return Result(status, installedVersion, platformKey, message.toString(), nullptr, std::move(retryAfter));
    };
    switch (answer.Status) {
    case ReleaseApiStatus::Success:
        return EvaluateRelease(answer.Release, installedVersion, platformKey);
    case ReleaseApiStatus::NotFound:
        return result(UpdateCheckStatus::ReleaseNotFound, ReleaseNotFoundMessage);
    case ReleaseApiStatus::Throttled:
        return result(UpdateCheckStatus::TemporarilyUnavailable, GeneralUpdateCheckMessage, answer.RetryAfterUtc);
    case ReleaseApiStatus::ServiceUnavailable:
        // Unavailable for now, like a throttled answer, but with no known time.
        return result(UpdateCheckStatus::TemporarilyUnavailable, GeneralUpdateCheckMessage);
    case ReleaseApiStatus::BadRequest:
    case ReleaseApiStatus::Failed:
    default:
        return result(UpdateCheckStatus::Failed, GeneralUpdateCheckMessage);
    }
}

std::shared_ptr<const UpdateCheckResult> UpdateService::EvaluateRelease(
    std::shared_ptr<const LatestReleaseResponse> release, const QString& installedVersion,
    const QString& platformKey) {
    const auto failed = [&](QStringView message) {
        qCWarning(UpdateServiceLog).noquote() << "The offered release was refused:" << message;
        return Result(UpdateCheckStatus::Failed, installedVersion, platformKey, message.toString(), nullptr,
                      std::nullopt);
    };
    if (!release) return failed(NoReleaseMessage);
    const auto installed = SemanticVersion::Parse(installedVersion);
    if (!installed) return failed(InstalledVersionMessage);
    const auto offered = release->Version ? SemanticVersion::Parse(*release->Version) : std::nullopt;
    if (!offered) return failed(ReleaseVersionMessage);
    std::optional<QUrl> downloadUri;
    if (!TryGetDownloadUri(release->DownloadUrl, downloadUri)) return failed(DownloadLinkMessage);
    if (!IsSupportedSourceType(release->SourceType)) return failed(SourceTypeMessage);

    if (*offered > *installed) {
        QString message = Concat({UpdateAvailableMessageLead, *release->Version, UpdateAvailableMessageTrail});
        return Result(UpdateCheckStatus::UpdateAvailable, installedVersion, platformKey, std::move(message),
                      std::move(release), std::nullopt);
    }
    return Result(UpdateCheckStatus::UpToDate, installedVersion, platformKey, UpToDateMessage.toString(),
                  std::move(release), std::nullopt);
}

bool UpdateService::TryGetDownloadUri(const std::optional<QString>& url, std::optional<QUrl>& uri) {
    uri.reset();
    if (!url || url->isEmpty()) return false;
    const QUrl parsed(*url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.isRelative() || parsed.host().isEmpty()) return false;
    const QString scheme = parsed.scheme().toLower();
    if (scheme != u"https" && scheme != u"http") return false;
    uri = parsed;
    return true;
}

bool UpdateService::IsSupportedSourceType(const std::optional<QString>& sourceType) {
    return sourceType && (sourceType->compare(DirectSourceType, Qt::CaseInsensitive) == 0 ||
                          sourceType->compare(PageSourceType, Qt::CaseInsensitive) == 0);
}

std::shared_ptr<const UpdateCheckResult> UpdateService::Result(UpdateCheckStatus status, QString installedVersion,
                                                               std::optional<QString> platformKey, QString message,
                                                               std::shared_ptr<const LatestReleaseResponse> release,
                                                               std::optional<QDateTime> retryAfter) {
    auto result = std::make_shared<UpdateCheckResult>();
    result->Status = status;
    result->InstalledVersion = std::move(installedVersion);
    result->PlatformKey = std::move(platformKey);
    result->Message = std::move(message);
    result->Release = std::move(release);
    result->RetryAfterUtc = std::move(retryAfter);
    return result;
}

}  // namespace quorvel::update
