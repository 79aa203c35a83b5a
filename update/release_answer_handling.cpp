// The half of ReleaseManagerApiClient that handles answers bringing no
// release, and the retry-not-before table those answers fill.
#include "update/release_manager_api_client.h"

#include "update/text_checks.h"
#include "update/update_texts.h"

namespace quorvel::update {
namespace {

// Retry times saturate here instead of overflowing the date arithmetic.
const QDateTime& LatestInstant() {
    // Also the largest date that a four-digit year in Retry-After can express, to the millisecond.
    static const QDateTime latest(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
    return latest;
}

const QDateTime& EarliestInstant() {
    static const QDateTime earliest(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    return earliest;
}

ReleaseApiResult Result(ReleaseApiStatus status, QStringView message,
                        std::optional<QDateTime> retryAfter = std::nullopt) {
    ReleaseApiResult result;
    result.Status = status;
    result.Message = message.toString();
    result.RetryAfterUtc = std::move(retryAfter);
    return result;
}

}  // namespace

// Turns the status into a result with a message for the user. Only 429 touches the retry table,
// and only 400 and unlisted statuses log a warning.
ReleaseApiResult ReleaseManagerApiClient::HandleNonSuccess(const HttpResponse& response,
                                                           const QString& requestKey) {
    const QString productCode = options_->ProductCode.value_or(QString());
    switch (const int status = response.StatusCode()) {
    case 400:
        Warn(BadRequestWarning.toString().arg(productCode));
        return Result(ReleaseApiStatus::BadRequest, BadRequestMessage);
    case 404:
        return Result(ReleaseApiStatus::NotFound, ReleaseNotFoundApiMessage);
    case 429: {
        std::optional<QDateTime> retryAfter = ResolveRetryAfter(ParseRetryAfter(response.HeaderValues("Retry-After")));
        // Stored before the value is moved into the result below. Without a usable Retry-After,
        // any earlier entry for this key stays as it was.
        if (retryAfter) SetRetryNotBefore(requestKey, *retryAfter);
        return Result(ReleaseApiStatus::Throttled, ThrottledMessage, std::move(retryAfter));
    }
    case 503:
        return Result(ReleaseApiStatus::ServiceUnavailable, ServiceUnavailableMessage);
    default:
        // QString::arg fills the lowest-numbered marker first, so the status has to come before
        // the product code.
        Warn(UnexpectedStatusWarning.toString().arg(status).arg(productCode));
        return Failed(Concat({UnexpectedStatusMessageLead, QString::number(status), ReleaseMessageSuffix}));
    }
}

// A date is passed on unchanged, even one already past; a delay is counted from the clock's
// current time, so 120 seconds at 10:00:00 gives 10:02:00.
std::optional<QDateTime> ReleaseManagerApiClient::ResolveRetryAfter(
    const std::optional<RetryCondition>& retryAfter) const {
    if (!retryAfter) return std::nullopt;
    if (retryAfter->Date) return retryAfter->Date;
    if (!retryAfter->DelaySeconds) return std::nullopt;
    const QDateTime now = clock_->UtcNow();
    const qint64 secondsLeft = now.secsTo(LatestInstant());
    // Compares before adding, so a delay saturated by ParseRetryAfter ends at the latest instant
    // and never reaches addSecs.
    if (*retryAfter->DelaySeconds >= secondsLeft) return LatestInstant();
    return now.addSecs(*retryAfter->DelaySeconds);
}

// A key without an entry gives the year 1, which lies before any real current time, so callers
// need no separate case for it. The result is copied while the lock is still held.
QDateTime ReleaseManagerApiClient::GetRetryNotBefore(const QString& requestKey) const {
    const std::lock_guard guard(lock_);
    const auto found = retryNotBefore_.find(requestKey);
    return found == retryNotBefore_.end() ? EarliestInstant() : found->second;
}

void ReleaseManagerApiClient::SetRetryNotBefore(const QString& requestKey, const QDateTime& retryNotBefore) {
    const std::lock_guard guard(lock_);
    // The newest answer wins, even when its time is earlier than the stored one.
    retryNotBefore_.insert_or_assign(requestKey, retryNotBefore);
}

ReleaseApiResult ReleaseManagerApiClient::Failed(QString message) {
    ReleaseApiResult result;
    result.Status = ReleaseApiStatus::Failed;
    result.Message = std::move(message);
    return result;
}

}  // namespace quorvel::update
