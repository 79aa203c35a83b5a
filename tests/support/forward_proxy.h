#pragma once
// A loopback forward HTTP proxy for tests: absolute-form requests are passed
// on to their origin, CONNECT opens a tunnel. It records the head of every
// request it receives. One request per connection; runs on the test's thread
// like HttpServer.
#include "support/http_server.h"

#include <QList>
#include <QObject>

#include <memory>

class QTcpServer;
class QTcpSocket;

namespace quorvel::test {

class ForwardProxy : public QObject {
    Q_OBJECT
public:
    ForwardProxy();
    ~ForwardProxy() override;

    // http://127.0.0.1:<port>
    QByteArray Address() const;
    // Request heads seen so far; `target` is as sent (absolute form or
    // host:port for CONNECT).
    const QList<RecordedRequest>& Requests() const { return requests_; }

private:
    void Accept();
    void ReadHead(QTcpSocket* client);
    void Relay(QTcpSocket* client, const RecordedRequest& request, QByteArray rest);

    std::unique_ptr<QTcpServer> server_;
    QList<RecordedRequest> requests_;
};

}  // namespace quorvel::test
