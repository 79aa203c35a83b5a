#include "update/http_client.h"

#include "update/curl_transfer.h"

#include <QRegularExpression>

#include <stdexcept>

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

// Where a redirect leads, when it may be followed.
std::optional<QUrl> RedirectTarget(const QUrl& from, const QList<QByteArray>& locations) {
    if (locations.size() != 1 || locations.first().isEmpty()) return std::nullopt;
    QUrl target = from.resolved(QUrl::fromEncoded(locations.first(), QUrl::StrictMode));
    const bool downgrade = from.scheme().compare(u"https", Qt::CaseInsensitive) == 0 &&
                           target.scheme().compare(u"http", Qt::CaseInsensitive) == 0;
    if (!target.isValid() || !IsHttpScheme(target) || target.host().isEmpty() || downgrade) return std::nullopt;
    target.setFragment(QString());
    return target;
}

}  // namespace

QCoro::Task<std::unique_ptr<HttpResponse>> HttpClient::GetAsync(QUrl url, QList<HttpHeader> headers,
                                                                  std::stop_token token) const {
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
            transfer->ThrowIfFailed();
            co_await transfer->WaitAsync(deadline, token, late);
        }
        if (IsRedirect(transfer->StatusCode()) && redirects < MaxRedirects) {
            if (auto target = RedirectTarget(url, transfer->HeaderValues("Location"))) {
                url = std::move(*target);
                continue;
            }
        }
        const QDeadlineTimer bodyDeadline = bodyTimeout ? QDeadlineTimer(*bodyTimeout) : QDeadlineTimer::Forever;
        co_return std::make_unique<HttpResponse>(std::move(transfer), bodyDeadline, stallTimeout);
    }
}

}  // namespace quorvel::update
