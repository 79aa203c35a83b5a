#include "update/http_client.h"
#include "update/http_errors.h"

#include "support/event_loop.h"
#include "support/forward_proxy.h"
#include "support/http_server.h"
#include "support/tls_server.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <QCoroTimer>

namespace quorvel::update {
namespace {

using quorvel::test::ForwardProxy;
using quorvel::test::HttpAnswer;
using quorvel::test::HttpServer;
using quorvel::test::TlsServer;

// Sets the given proxy variables and clears the others for one test, so the
// machine's own settings play no part.
class ProxyEnvironment {
public:
    explicit ProxyEnvironment(const QList<std::pair<const char*, QByteArray>>& values = {}) {
        for (const char* name : Names) qunsetenv(name);
        for (const auto& [name, value] : values) qputenv(name, value);
    }
    ~ProxyEnvironment() {
        for (const char* name : Names) qunsetenv(name);
    }

private:
    static constexpr const char* Names[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                            "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
};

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
        // Generous: a 16 MB answer under the sanitizers on a busy machine took
        // over 5 s to its headers. Tests of the bound set their own.
        client.SetTimeout(std::chrono::seconds(30));
    }

    std::pair<int, QByteArray> Get(const QString& path, QList<HttpHeader> headers = {}) {
        return quorvel::test::wait(Fetch(&client, QUrl(path), std::move(headers)));
    }

    ProxyEnvironment noProxies;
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

TEST_F(HttpClientTest, TheProxyVariablesChooseTheRoute) {
    ForwardProxy proxy;
    const QByteArray via = proxy.Address();
    const struct {
        const char* name;
        QList<std::pair<const char*, QByteArray>> variables;
        bool proxied;
    } cases[] = {
        {"http_proxy", {{"http_proxy", via}}, true},
        {"HTTP_PROXY", {{"HTTP_PROXY", via}}, true},
        {"all_proxy", {{"all_proxy", via}}, true},
        {"ALL_PROXY", {{"ALL_PROXY", via}}, true},
        {"https_proxy is for https only", {{"https_proxy", via}}, false},
        {"no_proxy", {{"http_proxy", via}, {"no_proxy", "example.test,127.0.0.1"}}, false},
        {"NO_PROXY", {{"all_proxy", via}, {"NO_PROXY", "127.0.0.1"}}, false},
        {"no proxy", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProxyEnvironment environment(c.variables);
        const qsizetype before = proxy.Requests().size();
        server.Enqueue(HttpAnswer::Json("ok"));

        EXPECT_EQ(Get(QStringLiteral("x?y=1"), {{"If-None-Match", "\"t\""}}), std::pair(200, QByteArray("ok")));

        EXPECT_EQ(proxy.Requests().size(), before + (c.proxied ? 1 : 0));
        if (c.proxied) {
            // Plain http goes to the proxy as an absolute address, never
            // through a CONNECT tunnel, and with nothing of the proxy's own.
            const auto& request = proxy.Requests().back();
            EXPECT_EQ(request.method, "GET");
            EXPECT_EQ(request.target, server.BaseUrl().toEncoded() + "x?y=1");
            EXPECT_EQ(request.headers.size(), 2);
        }
        const auto& arrived = server.Requests().back();
        EXPECT_EQ(arrived.target, "/x?y=1");
        EXPECT_EQ(arrived.headers, (QList<HttpHeader>{{"Host", server.BaseUrl().authority().toLatin1()},
                                                      {"If-None-Match", "\"t\""}}));
    }
}

TEST_F(HttpClientTest, HttpsGoesThroughTheProxyInATunnel) {
    TlsServer tls;
    ForwardProxy proxy;
    client.SetCertificateAuthorities(tls.CertificateFile());
    for (const char* variable : {"https_proxy", "HTTPS_PROXY", "all_proxy"}) {
        SCOPED_TRACE(variable);
        const ProxyEnvironment environment({{variable, proxy.Address()}});
        EXPECT_EQ(quorvel::test::wait(Fetch(&client, tls.BaseUrl(), {})), std::pair(200, QByteArray(TlsServer::Body)));
        EXPECT_EQ(proxy.Requests().back().method, "CONNECT");
        EXPECT_EQ(proxy.Requests().back().target, tls.BaseUrl().authority().toLatin1());
    }
}

TEST_F(HttpClientTest, TlsPeersAreVerified) {
    TlsServer tls;
    // Signed by itself, so trusted only when named.
    EXPECT_THROW(quorvel::test::wait(Fetch(&client, tls.BaseUrl(), {})), SecureChannelError);
    client.SetCertificateAuthorities(tls.CertificateFile());
    EXPECT_EQ(quorvel::test::wait(Fetch(&client, tls.BaseUrl(), {})).first, 200);
    // The right certificate under another name is refused too.
    QUrl otherName = tls.BaseUrl();
    otherName.setHost(QStringLiteral("localhost"));
    EXPECT_THROW(quorvel::test::wait(Fetch(&client, otherName, {})), SecureChannelError);
    // From https to plain http is never followed.
    EXPECT_EQ(quorvel::test::wait(Fetch(&client, tls.BaseUrl().resolved(QUrl("downgrade")), {})).first, 302);
}

TEST_F(HttpClientTest, OnlySilenceInTheBodyTimesOutNotItsLength) {
    // The whole body takes twice the stall limit; each gap is a fifteenth of it,
    // so a loaded machine has room to be late.
    client.SetStallTimeout(std::chrono::milliseconds(1500));
    const QByteArray body = "0123456789abcdefghijklmnopqrst";
    HttpAnswer trickling = HttpAnswer::Json(body);
    trickling.trickleInterval = std::chrono::milliseconds(100);
    server.Enqueue(trickling);
    EXPECT_EQ(Get(QStringLiteral("x")).second, body);

    HttpAnswer stalled = HttpAnswer::Json("0123456789");
    stalled.stallAfterBodyBytes = 4;
    server.Enqueue(stalled);
    EXPECT_THROW(Get(QStringLiteral("x")), RequestTimedOut);
}

// Reads the body slowly, so that curl has to hold back.
QCoro::Task<QByteArray> ReadSlowly(const HttpClient* client, QUrl url) {
    auto response = co_await client->GetAsync(std::move(url), {}, {});
    QByteArray body;
    for (QByteArray piece = co_await response->ReadSomeAsync({}); !piece.isEmpty();
         piece = co_await response->ReadSomeAsync({})) {
        body += piece;
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    }
    co_return body;
}

TEST_F(HttpClientTest, ALargeBodyArrivesWholeToAFastOrASlowReader) {
    QByteArray body(16 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 7919) >> 5);
    const QUrl url(QStringLiteral("big"));
    for (const auto framing : {HttpAnswer::Framing::ContentLength, HttpAnswer::Framing::Chunked}) {
        for (const bool slow : {false, true}) {
            SCOPED_TRACE(slow ? "slow" : "fast");
            HttpAnswer answer = HttpAnswer::Json(body);
            answer.framing = framing;
            server.Enqueue(answer);
            const auto limit = std::chrono::seconds(60);
            const QByteArray received = slow ? quorvel::test::wait(ReadSlowly(&client, url), limit)
                                             : quorvel::test::wait(Fetch(&client, url, {}), limit).second;
            EXPECT_EQ(received.size(), body.size());
            EXPECT_TRUE(received == body);
        }
    }
}

}  // namespace
}  // namespace quorvel::update
