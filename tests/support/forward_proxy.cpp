/*
 * Passes one request per connection on to its origin, then copies bytes both ways until either
 * side closes. Accept wires up the client, ReadHead collects bytes until the head is complete and
 * records it, and Relay opens the upstream socket. Socket signals drive all of it, so the event
 * loop must turn. The upstream socket is a child of the client and is deleted with it.
 */
#include "support/forward_proxy.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <stdexcept>

namespace quorvel::test {

ForwardProxy::ForwardProxy() : server_(std::make_unique<QTcpServer>()) {
    // Port 0 lets the system pick a free port, which Address reads back.
    if (!server_->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("test proxy: cannot listen on 127.0.0.1");
    connect(server_.get(), &QTcpServer::newConnection, this, &ForwardProxy::Accept);
}

ForwardProxy::~ForwardProxy() = default;

QByteArray ForwardProxy::Address() const {
    return "http://127.0.0.1:" + QByteArray::number(server_->serverPort());
}

void ForwardProxy::Accept() {
    while (QTcpSocket* client = server_->nextPendingConnection()) {
        client->setParent(this);
        connect(client, &QTcpSocket::readyRead, this, [this, client] { ReadHead(client); });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    }
}

void ForwardProxy::ReadHead(QTcpSocket* client) {
    // A head may arrive in several reads. Searching the joined bytes also finds an end mark that
    // was split between two of them.
    const QByteArray buffer = client->property("pending").toByteArray() + client->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        client->setProperty("pending", buffer);
        return;
    }
    // This handler must go before Relay adds its own for the same signal, or later body or tunnel
    // bytes would be taken for another head.
    disconnect(client, &QTcpSocket::readyRead, this, nullptr);
    const RecordedRequest request = ParseRequestHead(buffer.left(end));
    requests_.append(request);
    Relay(client, request, buffer.mid(end + 4));
}

void ForwardProxy::Relay(QTcpSocket* client, const RecordedRequest& request, QByteArray rest) {
    auto* upstream = new QTcpSocket(client);
    connect(client, &QTcpSocket::readyRead, upstream, [client, upstream] { upstream->write(client->readAll()); });
    connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] { client->write(upstream->readAll()); });
    // A failed connection also ends here: the client is closed, after what was already written to
    // it has gone out.
    connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
    connect(upstream, &QTcpSocket::errorOccurred, client, &QTcpSocket::disconnectFromHost);

    if (request.method == "CONNECT") {
        const qsizetype colon = request.target.lastIndexOf(':');
        // The client hears of success only once the upstream is connected. Bytes that came along
        // with the CONNECT head follow then.
        connect(upstream, &QTcpSocket::connected, client, [client, upstream, rest] {
            client->write("HTTP/1.1 200 Connection established\r\n\r\n");
            upstream->write(rest);
        });
        upstream->connectToHost(QString::fromLatin1(request.target.left(colon)),
                                static_cast<quint16>(request.target.mid(colon + 1).toUInt()));
        return;
    }
    const QUrl url = QUrl::fromEncoded(request.target, QUrl::StrictMode);
    // A target without a scheme, such as "/a", is refused here too.
    if (url.scheme() != u"http") {
        client->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        client->disconnectFromHost();
        return;
    }
    const QByteArray path = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    QByteArray head = request.method + ' ' + path + " HTTP/1.1\r\n";
    // Proxy- headers concern this hop alone, so the origin does not get them.
    for (const auto& [name, value] : request.headers)
        if (!name.startsWith("Proxy-")) head += name + ": " + value + "\r\n";
    upstream->connectToHost(url.host(), static_cast<quint16>(url.port(80)));
    upstream->write(head + "\r\n" + rest);  // buffered until connected
}

}  // namespace quorvel::test
