#pragma once
// A loopback HTTP/1.1 server for tests: it listens on 127.0.0.1 at a free
// port, answers requests in order from a queue of scripted answers, and
// records every request it receives. Runs on the test's thread; the event
// loop must turn (quorvel::test::wait does) for it to serve.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

class QTcpServer;
class QTcpSocket;

namespace quorvel::test {

using HttpField = std::pair<QByteArray, QByteArray>;

struct HttpAnswer {
    enum class Framing { ContentLength, Chunked, UntilClose };

    int status = 200;
    QList<HttpField> headers;
    QByteArray body;
    Framing framing = Framing::ContentLength;
    // Wait this long before sending anything.
    std::chrono::milliseconds delay{0};
    // Send the head and this many body bytes, then nothing more (the
    // connection stays open until the server goes away).
    std::optional<qsizetype> stallAfterBodyBytes;
    // Send the head at once and then the body one byte at a time, this far
    // apart.
    std::optional<std::chrono::milliseconds> trickleInterval;
    // Send these bytes verbatim instead of a well-formed answer.
    std::optional<QByteArray> raw;
    // Instead of `body`: this many zero bytes, written as the socket drains,
    // for bodies too big to hold (hundreds of megabytes).
    std::optional<qint64> zeroBodyBytes;

    static HttpAnswer Status(int status, QList<HttpField> headers = {});
    static HttpAnswer Json(QByteArray body, QList<HttpField> headers = {});
    // Never answers at all.
    static HttpAnswer Silence();
};

struct RecordedRequest {
    QByteArray method;
    QByteArray target;  // as sent: path and query, still percent-encoded
    QList<HttpField> headers;

    // First value of the named header (case-insensitive), none when absent.
    std::optional<QByteArray> Header(QByteArrayView name) const;
};

// The request line and headers of `head` (without the empty line).
RecordedRequest ParseRequestHead(const QByteArray& head);

class HttpServer : public QObject {
    Q_OBJECT
public:
    HttpServer();
    ~HttpServer() override;

    quint16 Port() const;
    // http://127.0.0.1:<port>/
    QUrl BaseUrl() const;

    void Enqueue(HttpAnswer answer);
    // Requests seen so far, in arrival order.
    const QList<RecordedRequest>& Requests() const { return requests_; }

private:
    void Accept();
    void Serve(QTcpSocket* socket);
    void Answer(QTcpSocket* socket, const HttpAnswer& answer);
    void Trickle(QTcpSocket* socket, QByteArray rest, std::chrono::milliseconds interval);
    void StreamZeros(QTcpSocket* socket, const HttpAnswer& answer);

    std::unique_ptr<QTcpServer> server_;
    std::deque<HttpAnswer> answers_;
    QList<RecordedRequest> requests_;
};

}  // namespace quorvel::test
