#include "update/http_client.h"
#include "update/http_errors.h"

#include "support/event_loop.h"
#include "support/http_server.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace quorvel::update {
namespace {

using quorvel::test::HttpAnswer;
using quorvel::test::HttpServer;

// Reads a whole answer; a free coroutine so nothing it refers to can go away.
QCoro::Task<std::pair<int, QByteArray>> Fetch(const HttpClient* client, QUrl url, QList<HttpHeader> headers) {
    auto response = co_await client->GetAsync(std::move(url), std::move(headers), {});
    QByteArray body;
    for (QByteArray piece = co_await response->ReadSomeAsync({}); !piece.isEmpty();
         piece = co_await response->ReadSomeAsync({}))
        body += piece;
    co_return std::pair{response->StatusCode(), body};
}

class HttpClientTest : public ::testing::Test {
protected:
    HttpClientTest() {
        client.SetBaseAddress(server.BaseUrl());
        client.SetTimeout(std::chrono::seconds(5));
    }

    std::pair<int, QByteArray> Get(const QString& path, QList<HttpHeader> headers = {}) {
        return quorvel::test::wait(Fetch(&client, QUrl(path), std::move(headers)));
    }

    HttpServer server;
    HttpClient client;
};

TEST_F(HttpClientTest, SendsOnlyTheRequestLineHostAndGivenHeaders) {
    server.Enqueue(HttpAnswer::Json("{}"));
    EXPECT_EQ(Get(QStringLiteral("a/b%20c?x=%26"), {{"Accept", "application/json"}}).first, 200);
    const auto& request = server.Requests().front();
    EXPECT_EQ(request.target, "/a/b%20c?x=%26");
    ASSERT_EQ(request.headers.size(), 2);
    EXPECT_EQ(request.headers[0].first, "Host");
    EXPECT_EQ(request.headers[1], HttpHeader("Accept", "application/json"));
}

QCoro::Task<std::optional<qint64>> LengthOf(const HttpClient* client, QUrl url) {
    auto response = co_await client->GetAsync(std::move(url), {}, {});
    co_return response->ContentLength();
}

TEST_F(HttpClientTest, ReportsTheContentLengthOnlyWhenItFramesTheBody) {
    HttpAnswer answer = HttpAnswer::Json("12345");
    server.Enqueue(answer);
    EXPECT_EQ(quorvel::test::wait(LengthOf(&client, QUrl(QStringLiteral("x")))), 5);
    answer.framing = HttpAnswer::Framing::Chunked;
    server.Enqueue(answer);
    EXPECT_EQ(quorvel::test::wait(LengthOf(&client, QUrl(QStringLiteral("x")))), std::nullopt);
}

TEST_F(HttpClientTest, RefusesHeadersThatWouldSplitTheRequest) {
    EXPECT_THROW(Get(QStringLiteral("x"), {{"X-Tag", "a\r\nX-Other: b"}}), std::invalid_argument);
    EXPECT_THROW(Get(QStringLiteral("x"), {{"Bad Name", "a"}}), std::invalid_argument);
    EXPECT_TRUE(server.Requests().isEmpty());
}

TEST_F(HttpClientTest, FollowsRedirectsToTheFinalAnswer) {
    server.Enqueue(HttpAnswer::Status(302, {{"Location", "/moved?to=here"}}));
    server.Enqueue(HttpAnswer::Status(307, {{"Location", server.BaseUrl().toEncoded() + "final"}}));
    server.Enqueue(HttpAnswer::Json("done"));
    const auto [status, body] = Get(QStringLiteral("start"), {{"If-None-Match", "\"t\""}});
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body, "done");
    ASSERT_EQ(server.Requests().size(), 3);
    EXPECT_EQ(server.Requests()[1].target, "/moved?to=here");
    EXPECT_EQ(server.Requests()[2].target, "/final");
    EXPECT_EQ(server.Requests()[2].Header("If-None-Match"), QByteArray("\"t\""));
}

TEST_F(HttpClientTest, ARedirectItCannotFollowIsTheAnswer) {
    server.Enqueue(HttpAnswer::Status(302));
    EXPECT_EQ(Get(QStringLiteral("start")).first, 302);
    server.Enqueue(HttpAnswer::Status(301, {{"Location", "ftp://127.0.0.1/file"}}));
    EXPECT_EQ(Get(QStringLiteral("start")).first, 301);
}

TEST_F(HttpClientTest, SkipsInterimAnswers) {
    HttpAnswer answer;
    answer.raw = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    server.Enqueue(answer);
    EXPECT_EQ(Get(QStringLiteral("x")), std::pair(200, QByteArray("ok")));
}

TEST_F(HttpClientTest, BrokenAnswersAreRequestErrors) {
    const QByteArray answers[] = {
        "SMTP ready\r\n\r\n",
        "HTTP/1.1 200 OK\r\n",
        // A body cut short must never pass for a whole one.
        "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc",
        "HTTP/1.1 200 OK\r\nContent-Length: 3, 4\r\n\r\nabc",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcX\r\n0\r\n\r\n",
    };
    for (const QByteArray& raw : answers) {
        HttpAnswer answer;
        answer.raw = raw;
        server.Enqueue(answer);
        EXPECT_THROW(Get(QStringLiteral("x")), HttpRequestError) << raw.toStdString();
    }
}

TEST_F(HttpClientTest, TimeOutCoversTheWholeWaitForHeaders) {
    client.SetTimeout(std::chrono::milliseconds(400));
    // The connection opens at once; the answer comes after the time-out.
    HttpAnswer slow = HttpAnswer::Status(200);
    slow.delay = std::chrono::milliseconds(600);
    server.Enqueue(slow);
    EXPECT_THROW(Get(QStringLiteral("x")), RequestTimedOut);
}

TEST_F(HttpClientTest, HttpsToAPeerThatSpeaksNoTlsIsASecureChannelError) {
    // A peer that answers the TLS hello with plain HTTP.
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&plain, &QTcpServer::newConnection, &plain, [&plain] {
        QTcpSocket* socket = plain.nextPendingConnection();
        socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
    });
    const QUrl url(QStringLiteral("https://127.0.0.1:%1/").arg(plain.serverPort()));
    EXPECT_THROW(quorvel::test::wait(Fetch(&client, url, {})), SecureChannelError);
}

}  // namespace
}  // namespace quorvel::update
