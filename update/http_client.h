#pragma once
// A small HTTP/1.1 client over Qt's sockets that sends exactly the request it
// is given: the request line, Host and the caller's headers, nothing else (no
// compression, cookies, user agent, language or cache). It follows redirects
// as browsers' default handlers do (never from https to http, at most 50).
// Coroutines run on the caller's thread; one connection per request.
#include "update/http_response.h"

#include <QList>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <stop_token>

namespace quorvel::update {

class HttpClient {
public:
    HttpClient() = default;

    // Relative request addresses are resolved against it.
    const QUrl& BaseAddress() const { return baseAddress_; }
    void SetBaseAddress(QUrl address) { baseAddress_ = std::move(address); }

    // Bounds each request up to its final answer's headers, and then every
    // wait for more body bytes. 100 s unless set.
    std::chrono::milliseconds Timeout() const { return timeout_; }
    void SetTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

    // Sends a GET and completes once the status line and headers of the final
    // answer have arrived. Throws HttpRequestError (SecureChannelError for
    // TLS), RequestTimedOut, or OperationCanceled when the token stops.
    QCoro::Task<std::unique_ptr<HttpResponse>> GetAsync(QUrl url, QList<HttpHeader> headers,
                                                        std::stop_token token) const;

private:
    QUrl baseAddress_;
    std::chrono::milliseconds timeout_{std::chrono::seconds(100)};
};

}  // namespace quorvel::update
