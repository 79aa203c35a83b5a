#pragma once
// nginx on a loopback port serving https with a certificate made for the
// test (for 127.0.0.1 alone, signed by itself). Every path answers
// 200 with Body, except /downgrade, which redirects to a plain-http address.
// Started by the constructor, stopped by the destructor.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

namespace quorvel::test {

class TlsServer {
public:
    static constexpr char Body[] = "secure hello";

    // Throws std::runtime_error when openssl or nginx cannot do their part.
    TlsServer();
    ~TlsServer();
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    // https://127.0.0.1:<port>/
    QUrl BaseUrl() const;
    // The server's certificate in PEM, to trust it as its own authority.
    QString CertificateFile() const;

private:
    QTemporaryDir dir_;
    QProcess nginx_;
    quint16 port_ = 0;
};

}  // namespace quorvel::test
