/*
 * Sends a GET through one CurlTransfer, restarts it for each redirect that is followed, and hands
 * it to an HttpResponse whose reads pull the body from it. One deadline covers the whole redirect
 * chain up to the final head; the body and stall limits count only after that. Both waiting loops
 * test the transfer's state before they wait, because a wake-up only says that something may have
 * changed.
 */
#include "update/http_client.h"

#include "update/curl_transfer.h"
#include "update/http_errors.h"

#include <QRegularExpression>

#include <stdexcept>
#include <variant>

namespace quorvel::update {
namespace {

constexpr int MaxRedirects = 50;

bool IsHttpScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

// A header must never be able to start another header or request.
void CheckHeaders(const QList<HttpHeader>& headers) {
    static const QRegularExpression token(QStringLiteral("^[!#$%&'*+.^_`|~0-9A-Za-z-]+$"));
    for (const auto& [name, value] : headers)
        if (!token.match(QString::fromLatin1(name)).hasMatch() || value.contains('\r') || value.contains('\n') ||
            value.contains('\0'))
            throw std::invalid_argument("headers: a header name or value is not allowed in a request");
}

bool IsRedirect(int statusCode) {
    return statusCode == 301 || statusCode == 302 || statusCode == 303 || statusCode == 307 ||
           statusCode == 308;
}

// Where a redirect leads, when it may be followed; otherwise why not.
std::variant<QUrl, QString> RedirectTarget(const QUrl& from, const QList<QByteArray>& locations) {
    if (locations.size() != 1 || locations.first().isEmpty())
        return QStringLiteral("it names no single new address");
    QUrl target = from.resolved(QUrl::fromEncoded(locations.first(), QUrl::StrictMode));
    if (!target.isValid() || !IsHttpScheme(target) || target.host().isEmpty())
        return QStringLiteral("it leads to %1, which is not an http or https address")
            .arg(QString::fromLatin1(locations.first()));
    // Only the step down is refused; a redirect from http to https is followed.
    if (from.scheme().compare(u"https", Qt::CaseInsensitive) == 0 &&
        target.scheme().compare(u"http", Qt::CaseInsensitive) == 0)
        return QStringLiteral("it leads from a secure https address to the insecure %1")
            .arg(target.toDisplayString());
    target.setFragment(QString());
    return target;
}

// The length that frames the body (RFC 9112, section 6.3). Lengths that
// disagree make the answer unusable: curl would frame it by the first one.
std::optional<qint64> FramingLength(const CurlTransfer& transfer) {
    const int statusCode = transfer.StatusCode();
    // These answers have no body or are framed by Transfer-Encoding, so their Content-Length is
    // ignored, even a malformed one.
    if (statusCode == 204 || statusCode == 304 || !transfer.HeaderValues("Transfer-Encoding").isEmpty())
        return std::nullopt;
    // At most 18 digits, so toLongLong cannot overflow: 999999999999999999 is below the qint64
    // maximum of about 9.2e18.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    std::optional<qint64> length;
    for (const QByteArray& value : transfer.HeaderValues("Content-Length")) {
        // Repeated headers and comma lists count alike: "42, 42" gives 42, while "42, 43" and
        // "42,", with its empty last part, throw.
        for (const QByteArray& part : value.split(',')) {
            const QByteArray text = part.trimmed();
            if (!digits.match(QString::fromLatin1(text)).hasMatch() || (length && *length != text.toLongLong()))
                throw HttpRequestError("The server sent an invalid Content-Length.");
            length = text.toLongLong();
        }
    }
    return length;
}

}  // namespace

// transfer_ must stay declared first in the class: the status and length are read through it, as
// the parameter is empty once moved from. FramingLength may throw, which makes GetAsync fail
// although a head has arrived.
HttpResponse::HttpResponse(std::unique_ptr<CurlTransfer> transfer, QDeadlineTimer bodyDeadline,
                           std::chrono::milliseconds stallTimeout, std::optional<QString> unfollowedRedirect)
    : transfer_(std::move(transfer)),
      statusCode_(transfer_->StatusCode()),
      contentLength_(FramingLength(*transfer_)),
      bodyDeadline_(bodyDeadline),
      stallTimeout_(stallTimeout),
      unfollowedRedirect_(std::move(unfollowedRedirect)) {}

// Defined here because unique_ptr needs the complete CurlTransfer type to delete it, and the
// header only declares that class.
HttpResponse::~HttpResponse() = default;

QList<QByteArray> HttpResponse::HeaderValues(QByteArrayView name) const {
    return transfer_->HeaderValues(name);
}

QCoro::Task<QByteArray> HttpResponse::ReadSomeAsync(std::stop_token token) {
    // Made once per call, so time the caller spends between reads does not count, and a wake-up
    // that brings no bytes does not restart the clock.
    const QDeadlineTimer stall(stallTimeout_);
    const QString wholeBodyLate = QStringLiteral("the body did not end in time");
    for (;;) {
        // A body that keeps trickling in must still end by its deadline.
        if (!transfer_->Finished() && bodyDeadline_.hasExpired()) transfer_->TimedOut(wholeBodyLate);
        // Taken before the end is examined: bytes buffered ahead of a failure are still returned,
        // and the failure is thrown once the buffer is empty.
        QByteArray piece = transfer_->TakeBody();
        if (!piece.isEmpty()) co_return piece;
        if (transfer_->Finished()) {
            transfer_->ThrowIfFailed();
            co_return QByteArray();
        }
        // The earlier deadline wins and picks the message: with a 30 s stall limit and 12 s left
        // for the body, the wait lasts 12 s and reports the whole body as late.
        const bool stallFirst = stall < bodyDeadline_;
        // Named first: see the GCC 12 note in platform/device/main_thread.h.
        QString late =
            stallFirst ? QStringLiteral("no body bytes for %1 ms").arg(stallTimeout_.count()) : wholeBodyLate;
        co_await transfer_->WaitAsync(stallFirst ? stall : bodyDeadline_, token, std::move(late));
    }
}

QCoro::Task<std::unique_ptr<HttpResponse>> HttpClient::GetAsync(QUrl url, QList<HttpHeader> headers,
                                                                  std::stop_token token) const {
    // Shared by all redirects: if the first answer of a chain takes 60 s of a 100 s limit, 40 s
    // remain for the rest.
    const QDeadlineTimer deadline(timeout_);
    if (url.isRelative()) url = baseAddress_.resolved(url);
    if (!url.isValid() || !IsHttpScheme(url) || url.host().isEmpty())
        throw std::invalid_argument("url: not an absolute http or https address");
    CheckHeaders(headers);
    // Copied now: the client may change while the request is out.
    const std::optional<std::chrono::milliseconds> bodyTimeout = bodyTimeout_;
    const std::chrono::milliseconds stallTimeout = stallTimeout_;

    const QString late = QStringLiteral("no answer within %1 ms").arg(timeout_.count());
    auto transfer = std::make_unique<CurlTransfer>(headers, certificateAuthorities_);
    for (int redirects = 0;; ++redirects) {
        transfer->Start(url);
        while (!transfer->HeadArrived()) {
            // An exchange that ended without a head would otherwise be waited on until the
            // deadline.
            transfer->ThrowIfFailed();
            co_await transfer->WaitAsync(deadline, token, late);
        }
        std::optional<QString> unfollowed;
        if (IsRedirect(transfer->StatusCode())) {
            // redirects counts those already followed, so the 51st redirect in a row is not an
            // error but is returned as the answer, with the reason.
            if (redirects >= MaxRedirects) {
                unfollowed = QStringLiteral("it comes after %1 redirects in a row, the most that are followed")
                                 .arg(MaxRedirects);
            } else {
                auto target = RedirectTarget(url, transfer->HeaderValues("Location"));
                if (auto* next = std::get_if<QUrl>(&target)) {
                    url = std::move(*next);
                    continue;
                }
                unfollowed = std::get<QString>(std::move(target));
            }
        }
        const QDeadlineTimer bodyDeadline = bodyTimeout ? QDeadlineTimer(*bodyTimeout) : QDeadlineTimer::Forever;
        co_return std::make_unique<HttpResponse>(std::move(transfer), bodyDeadline, stallTimeout,
                                                 std::move(unfollowed));
    }
}

}  // namespace quorvel::update
