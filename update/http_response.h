#pragma once
// An HTTP answer whose status line and headers have arrived; the body is read
// on demand, in pieces. Owns its transfer: destroying it drops the rest.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

namespace quorvel::update {

using HttpHeader = std::pair<QByteArray, QByteArray>;

class CurlTransfer;

class HttpResponse {
public:
    // `bodyDeadline` bounds the whole body; `stallTimeout` each wait for more
    // of it.
    HttpResponse(std::unique_ptr<CurlTransfer> transfer, QDeadlineTimer bodyDeadline,
                 std::chrono::milliseconds stallTimeout);
    ~HttpResponse();

    int StatusCode() const { return statusCode_; }
    // Every value of the named header (names compared without case), in order.
    QList<QByteArray> HeaderValues(QByteArrayView name) const;
    // Content-Length when the body is framed by it.
    std::optional<qint64> ContentLength() const { return contentLength_; }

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
};

}  // namespace quorvel::update
