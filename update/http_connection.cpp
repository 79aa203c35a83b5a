/*
 * Opens a TCP or TLS socket to a URL's host and offers coroutines, bounded by a deadline and a
 * stop token, that connect and read. ConnectAsync has to finish before the reads are of use.
 * Socket signals lead to one waker, and the loops check the socket again after a wake-up, since it
 * does not say what happened. Received bytes gather in buffer_, which FillAsync extends and
 * ReadLineAsync consumes from the front.
 */
#include "update/http_connection.h"

#include "base/errors.h"
#include "update/http_errors.h"

#include <QSslSocket>
#include <QTcpSocket>

#include <QCoroSignal>

namespace quorvel::update {
namespace {

bool IsTls(const QUrl& url) {
    return url.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
}

bool IsSecureChannelError(QAbstractSocket::SocketError error) {
    return error == QAbstractSocket::SslHandshakeFailedError ||
           error == QAbstractSocket::SslInternalError ||
           error == QAbstractSocket::SslInvalidUserDataError;
}

}  // namespace

HttpConnection::HttpConnection(const QUrl& url) : url_(url), waker_(std::make_unique<Waker>()) {
    if (IsTls(url)) socket_ = std::make_unique<QSslSocket>();
    else socket_ = std::make_unique<QTcpSocket>();
    QAbstractSocket* socket = socket_.get();
    Waker* waker = waker_.get();
    for (auto signal : {&QAbstractSocket::connected, &QAbstractSocket::disconnected})
        QObject::connect(socket, signal, waker, &Waker::Woken);
    QObject::connect(socket, &QIODevice::readyRead, waker, &Waker::Woken);
    // The flag outlasts the signal, so an error raised while no coroutine waits is still found by
    // the next check.
    QObject::connect(socket, &QAbstractSocket::errorOccurred, waker, [this] {
        failed_ = true;
        waker_->WakeLater();
    });
    if (auto* tls = qobject_cast<QSslSocket*>(socket))
        QObject::connect(tls, &QSslSocket::encrypted, waker, &Waker::Woken);
}

HttpConnection::~HttpConnection() {
    // Drop the connection at once; nothing of an unread answer is wanted.
    socket_->disconnect();
    // abort() can emit disconnected, so the signals are cut first; otherwise it could wake a
    // waiter during destruction.
    socket_->abort();
}

QCoro::Task<> HttpConnection::ConnectAsync(QDeadlineTimer deadline, std::stop_token token) {
    const QString host = url_.host();
    if (auto* tls = qobject_cast<QSslSocket*>(socket_.get())) {
        tls->connectToHostEncrypted(host, static_cast<quint16>(url_.port(443)));
        // Being connected is not enough for TLS: the loop ends only after the handshake, so what
        // is written afterwards goes out encrypted.
        while (!tls->isEncrypted()) {
            if (failed_) ThrowSocketError();
            co_await WaitAsync(deadline, token);
        }
    } else {
        socket_->connectToHost(host, static_cast<quint16>(url_.port(80)));
        while (socket_->state() != QAbstractSocket::ConnectedState) {
            if (failed_) ThrowSocketError();
            co_await WaitAsync(deadline, token);
        }
    }
}

void HttpConnection::Write(const QByteArray& bytes) {
    // The socket buffers the bytes and sends them from the event loop; returning does not mean
    // that they have left.
    socket_->write(bytes);
}

QCoro::Task<bool> HttpConnection::FillAsync(QDeadlineTimer deadline, std::stop_token token) {
    for (;;) {
        // Read before the failure checks, so bytes that came ahead of a close are not lost. A
        // close by the server is a normal end and gives false; other errors throw.
        if (socket_->bytesAvailable() > 0) {
            buffer_.append(socket_->readAll());
            co_return true;
        }
        if (failed_ && socket_->error() != QAbstractSocket::RemoteHostClosedError) ThrowSocketError();
        if (failed_ || socket_->state() == QAbstractSocket::UnconnectedState) co_return false;
        co_await WaitAsync(deadline, token);
    }
}

QCoro::Task<QByteArray> HttpConnection::ReadLineAsync(qsizetype maxLength, QDeadlineTimer deadline,
                                                      std::stop_token token) {
    for (;;) {
        const qsizetype end = buffer_.indexOf("\r\n");
        if (end >= 0 && end <= maxLength) {
            QByteArray line = buffer_.left(end);
            // Bytes after the line end stay for the next read: with "ab\r\ncd" end is 2, four
            // bytes go and "cd" remains.
            buffer_.remove(0, end + 2);
            co_return line;
        }
        if (end > maxLength || (end < 0 && buffer_.size() > maxLength))
            throw HttpRequestError("The server sent a line that is too long.");
        if (!co_await FillAsync(deadline, token))
            throw HttpRequestError("The server closed the connection in the middle of the answer.");
    }
}

QCoro::Task<> HttpConnection::WaitAsync(QDeadlineTimer deadline, std::stop_token token) {
    if (token.stop_requested()) throw OperationCanceled();
    if (deadline.hasExpired()) throw RequestTimedOut("The server did not answer in time.");
    // The callback may run on another thread; it only queues a wake-up, and it
    // is unregistered before the waker can go away.
    std::stop_callback onStop(token, [waker = waker_.get()] { waker->WakeLater(); });
    // -1 means no time limit to qCoro. Rounding up turns 0.4 ms into 1 ms; rounding down would
    // give 0 and make the callers' loops spin until the deadline.
    const auto remaining = deadline.isForever()
                               ? std::chrono::milliseconds(-1)
                               : std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
    co_await qCoro(waker_.get(), &Waker::Woken, remaining);
    // The wait ends alike on a signal, a stop or the time limit, so both conditions are tested
    // again.
    if (token.stop_requested()) throw OperationCanceled();
    if (deadline.hasExpired()) throw RequestTimedOut("The server did not answer in time.");
}

void HttpConnection::ThrowSocketError() const {
    const std::string message =
        QStringLiteral("%1: %2").arg(url_.host(), socket_->errorString()).toStdString();
    if (IsSecureChannelError(socket_->error())) throw SecureChannelError(message);
    throw HttpRequestError(message);
}

}  // namespace quorvel::update
