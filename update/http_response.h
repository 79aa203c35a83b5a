#pragma once
// An HTTP answer whose status line and headers have arrived; the body is read
// on demand, in pieces. Owns its connection: destroying it drops the rest.
#include "update/http_connection.h"

#include <QByteArray>
#include <QList>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

namespace quorvel::update {

using HttpHeader = std::pair<QByteArray, QByteArray>;

class HttpResponse {
public:
    enum class Framing { None, Length, Chunked, UntilClose };

    HttpResponse(std::unique_ptr<HttpConnection> connection, int statusCode, QList<HttpHeader> headers,
                 Framing framing, qint64 contentLength, std::chrono::milliseconds idleTimeout);
    ~HttpResponse();

    int StatusCode() const { return statusCode_; }
    // Every value of the named header (names compared without case), in order.
    QList<QByteArray> HeaderValues(QByteArrayView name) const;
    // Content-Length when the body is framed by it.
    std::optional<qint64> ContentLength() const;

    // The next piece of the body; empty once the body is complete. Throws
    // RequestTimedOut when no byte arrives within the client's time-out,
    // HttpRequestError when the body breaks off, OperationCanceled on stop.
    QCoro::Task<QByteArray> ReadSomeAsync(std::stop_token token);

private:
    QCoro::Task<QByteArray> TakeAsync(qint64 atMost, std::stop_token token);
    QCoro::Task<QByteArray> ReadChunkedAsync(std::stop_token token);
    QDeadlineTimer IdleDeadline() const;

    std::unique_ptr<HttpConnection> connection_;
    int statusCode_;
    QList<HttpHeader> headers_;
    Framing framing_;
    qint64 contentLength_;
    qint64 remaining_;  // body bytes (Length) or bytes of the current chunk (Chunked)
    bool done_ = false;
    std::chrono::milliseconds idleTimeout_;
};

}  // namespace quorvel::update
