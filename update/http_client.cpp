#include "update/http_client.h"

#include "update/http_errors.h"

#include <QRegularExpression>

#include <stdexcept>

namespace quorvel::update {
namespace {

constexpr int MaxRedirects = 50;
constexpr qsizetype MaxHeaderLineLength = 16 * 1024;
constexpr int MaxHeaderLines = 200;

bool IsHttpScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

bool IsToken(QByteArrayView text) {
    static const QRegularExpression token(QStringLiteral("^[!#$%&'*+.^_`|~0-9A-Za-z-]+$"));
    return token.match(QString::fromLatin1(text)).hasMatch();
}

QByteArray BuildRequest(const QUrl& url, const QList<HttpHeader>& headers) {
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) target = "/";
    if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();

    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = '[' + host + ']';
    const int defaultPort = url.scheme().compare(u"https", Qt::CaseInsensitive) == 0 ? 443 : 80;
    if (url.port() != -1 && url.port() != defaultPort) host += ':' + QByteArray::number(url.port());

    QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const auto& [name, value] : headers) {
        // A header must never be able to start another header or request.
        if (!IsToken(name) || value.contains('\r') || value.contains('\n') || value.contains('\0'))
            throw std::invalid_argument("headers: a header name or value is not allowed in a request");
        request += name + ": " + value + "\r\n";
    }
    return request + "\r\n";
}

struct ResponseHead {
    int statusCode = 0;
    QList<HttpHeader> headers;
};

QCoro::Task<ResponseHead> ReadHeadAsync(HttpConnection& connection, QDeadlineTimer deadline,
                                        std::stop_token token) {
    static const QRegularExpression statusLine(QStringLiteral("^HTTP/1\\.[01] ([0-9]{3})( .*)?$"));
    for (;;) {
        ResponseHead head;
        const QByteArray first = co_await connection.ReadLineAsync(MaxHeaderLineLength, deadline, token);
        const auto match = statusLine.match(QString::fromLatin1(first));
        if (!match.hasMatch()) throw HttpRequestError("The server did not answer with HTTP/1.1.");
        head.statusCode = match.captured(1).toInt();
        for (;;) {
            const QByteArray line = co_await connection.ReadLineAsync(MaxHeaderLineLength, deadline, token);
            if (line.isEmpty()) break;
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0 || !IsToken(line.left(colon)) || head.headers.size() >= MaxHeaderLines)
                throw HttpRequestError("The server sent a malformed header.");
            head.headers.append(HttpHeader(line.left(colon), line.mid(colon + 1).trimmed()));
        }
        // Interim answers (100 Continue and the like) precede the real one.
        if (head.statusCode >= 200 || head.statusCode == 101) co_return head;
    }
}

QByteArray HeaderValue(const QList<HttpHeader>& headers, QByteArrayView name) {
    QList<QByteArray> values;
    for (const auto& [headerName, value] : headers)
        if (headerName.compare(name, Qt::CaseInsensitive) == 0) values.append(value);
    return values.join(',');
}

// How the body is delimited (RFC 9112, section 6.3).
std::pair<HttpResponse::Framing, qint64> BodyFraming(const ResponseHead& head) {
    using Framing = HttpResponse::Framing;
    if (head.statusCode < 200 || head.statusCode == 204 || head.statusCode == 304) return {Framing::None, 0};
    const QByteArray transfer = HeaderValue(head.headers, "Transfer-Encoding").trimmed().toLower();
    if (!transfer.isEmpty())
        return {transfer.endsWith("chunked") ? Framing::Chunked : Framing::UntilClose, 0};
    const QByteArray lengths = HeaderValue(head.headers, "Content-Length");
    if (lengths.isNull()) return {Framing::UntilClose, 0};
    qint64 length = -1;
    for (const QByteArray& part : lengths.split(',')) {
        const QByteArray digits = part.trimmed();
        bool ok = false;
        const qint64 value = digits.toLongLong(&ok);
        static const QRegularExpression onlyDigits(QStringLiteral("^[0-9]+$"));
        if (!ok || !onlyDigits.match(QString::fromLatin1(digits)).hasMatch() || (length >= 0 && value != length))
            throw HttpRequestError("The server sent an invalid Content-Length.");
        length = value;
    }
    return {Framing::Length, length};
}

bool IsRedirect(int statusCode) {
    return statusCode == 301 || statusCode == 302 || statusCode == 303 || statusCode == 307 ||
           statusCode == 308;
}

}  // namespace

QCoro::Task<std::unique_ptr<HttpResponse>> HttpClient::GetAsync(QUrl url, QList<HttpHeader> headers,
                                                                  std::stop_token token) const {
    const QDeadlineTimer deadline(timeout_);
    if (url.isRelative()) url = baseAddress_.resolved(url);
    if (!url.isValid() || !IsHttpScheme(url) || url.host().isEmpty())
        throw std::invalid_argument("url: not an absolute http or https address");

    for (int redirects = 0;; ++redirects) {
        auto connection = std::make_unique<HttpConnection>(url);
        co_await connection->ConnectAsync(deadline, token);
        connection->Write(BuildRequest(url, headers));
        ResponseHead head = co_await ReadHeadAsync(*connection, deadline, token);

        if (IsRedirect(head.statusCode) && redirects < MaxRedirects) {
            const QByteArray location = HeaderValue(head.headers, "Location");
            const QUrl target = url.resolved(QUrl::fromEncoded(location, QUrl::StrictMode));
            const bool downgrade = url.scheme().compare(u"https", Qt::CaseInsensitive) == 0 &&
                                   target.scheme().compare(u"http", Qt::CaseInsensitive) == 0;
            if (!location.isEmpty() && target.isValid() && IsHttpScheme(target) && !target.host().isEmpty() &&
                !downgrade) {
                url = target;
                url.setFragment(QString());
                continue;
            }
        }
        const auto [framing, length] = BodyFraming(head);
        co_return std::make_unique<HttpResponse>(std::move(connection), head.statusCode, std::move(head.headers),
                                                 framing, length, timeout_);
    }
}

}  // namespace quorvel::update
