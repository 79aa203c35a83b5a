#pragma once
// An HTTP client over libcurl that sends exactly the request it is given: the
// request line, Host and the caller's headers, nothing else (no compression,
// cookies, user agent, language or cache). It goes through the proxy that the
// environment names (http_proxy, https_proxy, all_proxy, no_proxy, in either
// case), verifies TLS peers against the system's trusted certificates, and
// follows redirects as browsers' default handlers do (never from https to
// http, at most 50). Coroutines run on the caller's thread, whose event loop
// drives the transfer.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

namespace quorvel::update {

using HttpHeader = std::pair<QByteArray, QByteArray>;

class CurlTransfer;

// An HTTP answer whose status line and headers have arrived; the body is read
// on demand, in pieces. Owns its transfer: destroying it drops the rest.
class HttpResponse {
public:
    // `bodyDeadline` bounds the whole body; `stallTimeout` each wait for more
    // of it; `unfollowedRedirect` says why a redirect answer was not followed.
    HttpResponse(std::unique_ptr<CurlTransfer> transfer, QDeadlineTimer bodyDeadline,
                 std::chrono::milliseconds stallTimeout, std::optional<QString> unfollowedRedirect = std::nullopt);
    ~HttpResponse();

    int StatusCode() const { return statusCode_; }
    // Every value of the named header (names compared without case), in order.
    QList<QByteArray> HeaderValues(QByteArrayView name) const;
    // Content-Length when the body is framed by it.
    std::optional<qint64> ContentLength() const { return contentLength_; }
    // For a redirect that the client did not follow, why not: it leads from
    // https to http, it is one too many, or it names no usable address.
    const std::optional<QString>& UnfollowedRedirect() const { return unfollowedRedirect_; }

    // The next piece of the body; empty once the body is complete. Throws
    // RequestTimedOut when the client's stall time-out passes without a byte
    // or its body time-out passes before the end, HttpRequestError when the
    // body breaks off, OperationCanceled on stop.
    QCoro::Task<QByteArray> ReadSomeAsync(std::stop_token token);

private:
    std::unique_ptr<CurlTransfer> transfer_;
    int statusCode_;
    std::optional<qint64> contentLength_;
    QDeadlineTimer bodyDeadline_;
    std::chrono::milliseconds stallTimeout_;
    std::optional<QString> unfollowedRedirect_;
};

class HttpClient {
public:
    HttpClient() = default;

    // Relative request addresses are resolved against it.
    const QUrl& BaseAddress() const { return baseAddress_; }
    void SetBaseAddress(QUrl address) { baseAddress_ = std::move(address); }

    // Bounds each request up to its final answer's headers. 100 s unless set.
    std::chrono::milliseconds Timeout() const { return timeout_; }
    void SetTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

    // Bounds the whole body, from the headers to its last byte. None (no
    // bound) unless set.
    std::optional<std::chrono::milliseconds> BodyTimeout() const { return bodyTimeout_; }
    void SetBodyTimeout(std::optional<std::chrono::milliseconds> timeout) { bodyTimeout_ = timeout; }

    // Bounds each wait for more body bytes. 30 s unless set.
    std::chrono::milliseconds StallTimeout() const { return stallTimeout_; }
    void SetStallTimeout(std::chrono::milliseconds timeout) { stallTimeout_ = timeout; }

    // A PEM file of certificate authorities to trust instead of the system's.
    void SetCertificateAuthorities(QString pemFile) { certificateAuthorities_ = std::move(pemFile); }

    // Sends a GET and completes once the status line and headers of the final
    // answer have arrived. Throws std::invalid_argument for an address that
    // is not absolute http or https or a header that could split the request,
    // HttpRequestError (SecureChannelError for TLS), RequestTimedOut, or
    // OperationCanceled when the token stops.
    QCoro::Task<std::unique_ptr<HttpResponse>> GetAsync(QUrl url, QList<HttpHeader> headers,
                                                        std::stop_token token) const;

private:
    QUrl baseAddress_;
    std::chrono::milliseconds timeout_{std::chrono::seconds(100)};
    std::optional<std::chrono::milliseconds> bodyTimeout_;
    std::chrono::milliseconds stallTimeout_{std::chrono::seconds(30)};
    QString certificateAuthorities_;
};

}  // namespace quorvel::update
