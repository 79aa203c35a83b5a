#pragma once
// One HTTP/1.1 connection (plain or TLS) with a read buffer, driven by
// coroutines on the thread that made it. Every wait takes a deadline and the
// caller's stop token.
#include "update/waker.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QUrl>

#include <QCoroTask>

#include <memory>
#include <stop_token>

namespace quorvel::update {

class HttpConnection {
public:
    explicit HttpConnection(const QUrl& url);
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    // Connects (and for https completes the TLS handshake, verifying the peer).
    QCoro::Task<> ConnectAsync(QDeadlineTimer deadline, std::stop_token token);
    void Write(const QByteArray& bytes);

    // Waits until more bytes are buffered; false when the peer has closed and
    // nothing more will come.
    QCoro::Task<bool> FillAsync(QDeadlineTimer deadline, std::stop_token token);
    // Reads one CRLF-terminated line (without the CRLF), at most maxLength.
    QCoro::Task<QByteArray> ReadLineAsync(qsizetype maxLength, QDeadlineTimer deadline,
                                          std::stop_token token);

    QByteArray& Buffer() { return buffer_; }

private:
    QCoro::Task<> WaitAsync(QDeadlineTimer deadline, std::stop_token token);
    [[noreturn]] void ThrowSocketError() const;

    QUrl url_;
    std::unique_ptr<Waker> waker_;
    std::unique_ptr<QAbstractSocket> socket_;
    QByteArray buffer_;
    bool failed_ = false;
};

}  // namespace quorvel::update
