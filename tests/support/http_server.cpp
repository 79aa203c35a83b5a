/*
 * Answers HTTP requests on loopback sockets from a queue of scripted answers. Accept ties each
 * socket to Serve, which cuts the incoming bytes into heads, records them and takes one answer
 * from the queue for each; Answer then writes it whole, in part, byte by byte or as a stream of
 * zeros. All connections share the queue, so answers go out by order of arrival, whichever socket
 * asks. Timers and signal handlers use the socket as their context, so they end with it.
 */
#include "support/http_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace quorvel::test {
namespace {

QByteArray ReasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 304: return "Not Modified";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Scripted";
    }
}

// Sizes are written in hexadecimal: "hello" becomes a chunk of 2 with "he", a chunk of 3 with
// "llo", then the closing chunk of size 0.
QByteArray Chunked(const QByteArray& body) {
    QByteArray out;
    // Two chunks, so the reader must join them.
    const qsizetype half = body.size() / 2;
    // An empty part is left out, because a chunk of size 0 would end the body early. This happens
    // with bodies of 0 or 1 bytes.
    for (const QByteArray& part : {body.left(half), body.mid(half)})
        if (!part.isEmpty()) out += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
    return out + "0\r\n\r\n";
}

}  // namespace

HttpAnswer HttpAnswer::Status(int status, QList<HttpField> headers) {
    HttpAnswer answer;
    answer.status = status;
    answer.headers = std::move(headers);
    return answer;
}

HttpAnswer HttpAnswer::Json(QByteArray body, QList<HttpField> headers) {
    HttpAnswer answer = Status(200, std::move(headers));
    answer.headers.append(HttpField("Content-Type", "application/json"));
    answer.body = std::move(body);
    return answer;
}

HttpAnswer HttpAnswer::Silence() {
    HttpAnswer answer;
    // With raw set but holding no bytes, Answer writes nothing, and the stall value keeps it from
    // closing the connection. The client is left waiting.
    answer.raw = QByteArray();
    answer.stallAfterBodyBytes = 0;
    return answer;
}

std::optional<QByteArray> RecordedRequest::Header(QByteArrayView name) const {
    for (const auto& [field, value] : headers)
        if (field.compare(name, Qt::CaseInsensitive) == 0) return value;
    return std::nullopt;
}

RecordedRequest ParseRequestHead(const QByteArray& head) {
    const QList<QByteArray> lines = head.split('\n');
    RecordedRequest request;
    const QList<QByteArray> parts = lines.first().trimmed().split(' ');
    // value() gives an empty array when a part is missing, so a short request line is still
    // recorded instead of tripping an index check.
    request.method = parts.value(0);
    request.target = parts.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        request.headers.append(HttpField(line.left(colon), line.mid(colon + 1).trimmed()));
    }
    return request;
}

HttpServer::HttpServer() : server_(std::make_unique<QTcpServer>()) {
    // Port 0 asks the system for a free port, so servers running side by side do not clash.
    if (!server_->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("test HTTP server: cannot listen on 127.0.0.1");
    connect(server_.get(), &QTcpServer::newConnection, this, &HttpServer::Accept);
}

HttpServer::~HttpServer() = default;

quint16 HttpServer::Port() const {
    return server_->serverPort();
}

QUrl HttpServer::BaseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(Port()));
}

void HttpServer::Enqueue(HttpAnswer answer) {
    answers_.push_back(std::move(answer));
}

void HttpServer::Accept() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Serve(socket); });
        // Deletion is put off to the event loop because Answer may close the socket while Serve is
        // still using it.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void HttpServer::Serve(QTcpSocket* socket) {
    QByteArray buffer = socket->property("pending").toByteArray() + socket->readAll();
    // One read may bring several heads or just part of one. Whole heads are answered in turn, and
    // the remainder waits in the "pending" property for the next read. What follows an empty line
    // is taken as the start of the next head, so requests are expected to have no body.
    for (;;) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) break;
        requests_.append(ParseRequestHead(buffer.left(end)));
        buffer.remove(0, end + 4);

        // Used when the queue is empty, so an unplanned request gets a visible failure rather than
        // leaving the client to wait.
        HttpAnswer answer = HttpAnswer::Status(500);
        answer.body = "no scripted answer";
        if (!answers_.empty()) {
            answer = std::move(answers_.front());
            answers_.pop_front();
        }
        // The lambda copies the answer, since the local one is gone when the timer fires. If the
        // socket is deleted first, the timer does nothing.
        if (answer.delay.count() > 0)
            QTimer::singleShot(answer.delay, socket, [this, socket, answer] { Answer(socket, answer); });
        else
            Answer(socket, answer);
    }
    socket->setProperty("pending", buffer);
}

void HttpServer::Answer(QTcpSocket* socket, const HttpAnswer& answer) {
    // Raw bytes take precedence over all other settings except the delay, which Serve has already
    // applied. Here the stall count only decides whether the connection stays open; its number is
    // not used.
    if (answer.raw) {
        socket->write(*answer.raw);
        if (!answer.stallAfterBodyBytes) socket->disconnectFromHost();
        return;
    }
    if (answer.zeroBodyBytes) {
        StreamZeros(socket, answer);
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + ReasonPhrase(answer.status) + "\r\n";
    for (const auto& [name, value] : answer.headers) head += name + ": " + value + "\r\n";
    QByteArray body = answer.body;
    switch (answer.framing) {
    case HttpAnswer::Framing::ContentLength:
        // Answers with status 204 or 304 have no body, so they announce no length.
        if (answer.status != 304 && answer.status != 204)
            head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        break;
    case HttpAnswer::Framing::Chunked:
        head += "Transfer-Encoding: chunked\r\n";
        body = Chunked(body);
        break;
    case HttpAnswer::Framing::UntilClose:
        head += "Connection: close\r\n";
        break;
    }
    head += "\r\n";
    // The head still announces the full body: with 10 bytes and a stall after 4, the client reads
    // 4 and waits for 6 more. With chunked framing the count includes the chunk size lines, as the
    // body is already encoded here.
    if (answer.stallAfterBodyBytes) {
        socket->write(head + body.left(*answer.stallAfterBodyBytes));
        return;
    }
    if (answer.trickleInterval) {
        socket->write(head);
        Trickle(socket, body, *answer.trickleInterval);
        return;
    }
    socket->write(head + body);
    if (answer.framing == HttpAnswer::Framing::UntilClose) socket->disconnectFromHost();
}

// Each timer sends one byte and starts the next timer with the rest, so 3 bytes at 50 ms take
// about 150 ms. An empty rest ends the chain.
void HttpServer::Trickle(QTcpSocket* socket, QByteArray rest, std::chrono::milliseconds interval) {
    if (rest.isEmpty()) return;
    QTimer::singleShot(interval, socket, [this, socket, rest, interval] {
        socket->write(rest.left(1));
        Trickle(socket, rest.mid(1), interval);
    });
}

void HttpServer::StreamZeros(QTcpSocket* socket, const HttpAnswer& answer) {
    static constexpr qint64 Piece = 1 << 20;
    const qint64 size = *answer.zeroBodyBytes;
    const bool chunked = answer.framing == HttpAnswer::Framing::Chunked;
    const bool closeAtEnd = answer.framing == HttpAnswer::Framing::UntilClose;
    const bool stall = answer.stallAfterBodyBytes.has_value();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + ReasonPhrase(answer.status) + "\r\n";
    for (const auto& [name, value] : answer.headers) head += name + ": " + value + "\r\n";
    if (chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else if (closeAtEnd)
        head += "Connection: close\r\n";
    else
        head += "Content-Length: " + QByteArray::number(size) + "\r\n";
    socket->write(head + "\r\n");

    // A stall caps what is sent, while a Content-Length in the head still names the full size.
    const qint64 total = stall ? std::min(size, qint64(*answer.stallAfterBodyBytes)) : size;
    // The count is shared because connecting copies the lambda: the direct call below and the
    // calls by signal must advance the same number.
    auto sent = std::make_shared<qint64>(0);
    const QByteArray zeros(Piece, '\0');
    auto pump = [socket, sent, zeros, total, chunked, closeAtEnd, stall] {
        // At most about 4 MiB wait in the socket at a time, so memory use does not grow with the
        // body. The loop resumes when bytesWritten reports that some have drained. A total of 2.5
        // MiB goes out as pieces of 1, 1 and 0.5 MiB.
        while (*sent < total && socket->bytesToWrite() < 4 * Piece) {
            const qint64 n = std::min(Piece, total - *sent);
            const QByteArray piece = zeros.left(n);
            socket->write(chunked ? QByteArray::number(n, 16) + "\r\n" + piece + "\r\n" : piece);
            *sent += n;
        }
        // bytesWritten keeps firing while the last pieces drain, so the property makes sure the
        // ending is written once. A stalled answer gets no ending, which keeps the client waiting.
        if (*sent == total && !stall && !socket->property("ended").toBool()) {
            socket->setProperty("ended", true);
            if (chunked) socket->write("0\r\n\r\n");
            if (closeAtEnd) socket->disconnectFromHost();
        }
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, pump);
    pump();
}

}  // namespace quorvel::test
