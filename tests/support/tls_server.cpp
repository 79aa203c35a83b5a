/*
 * Builds a throwaway https server from command-line tools. In a temporary folder, openssl writes a
 * key and certificate, the nginx configuration that names them is written beside them, and nginx
 * then runs as a child process. The constructor returns once the port accepts a connection, so
 * BaseUrl can be used at once. The destructor ends nginx before the folder goes away.
 */
#include "support/tls_server.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <stdexcept>

namespace quorvel::test {
namespace {

// Both output channels are merged, so the exception shows whatever the tool printed. A missing
// program, a timeout, a crash and a non-zero exit code all throw.
void Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error(QStringLiteral("test TLS server: %1 failed: %2")
                                     .arg(program, QString::fromLocal8Bit(process.readAll()))
                                     .toStdString());
}

// Port 0 lets the system choose. The probe stops listening when the function returns, which frees
// the number for nginx.
quint16 FreePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("test TLS server: no free port");
    return probe.serverPort();
}

// Tests the TCP connection only, without a TLS handshake.
bool Accepts(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(200);
}

}  // namespace

TlsServer::TlsServer() {
    if (!dir_.isValid()) throw std::runtime_error("test TLS server: no temporary folder");
    const QString root = dir_.path();
    // -nodes leaves the key unencrypted, so nginx can load it without a passphrase. The address is
    // an IP entry in subjectAltName, where clients look for it.
    Run(QStringLiteral("openssl"),
        {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
         "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
         root + "/key.pem", "-out", CertificateFile()});

    port_ = FreePort();
    // With no daemon and no master process, the child is the serving process itself, so its state
    // tells whether the server runs and terminate reaches it. The pid, log and temporary paths lie
    // in the folder, so no system directories need to be writable.
    const QString config = QStringLiteral(R"(daemon off;
master_process off;
pid %1/nginx.pid;
error_log %1/error.log;
events { worker_connections 64; }
http {
    access_log off;
    client_body_temp_path %1/body;
    proxy_temp_path %1/proxy;
    fastcgi_temp_path %1/fastcgi;
    uwsgi_temp_path %1/uwsgi;
    scgi_temp_path %1/scgi;
    server {
        listen 127.0.0.1:%2 ssl;
        ssl_certificate %1/cert.pem;
        ssl_certificate_key %1/key.pem;
        location = /downgrade { return 302 http://127.0.0.1:%2/; }
        location / { default_type text/plain; return 200 "%3"; }
    }
}
)")
                               .arg(root)
                               .arg(port_)
                               .arg(QString::fromLatin1(Body));
    QFile file(root + "/nginx.conf");
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0)
        throw std::runtime_error("test TLS server: cannot write nginx.conf");
    file.close();

    nginx_.setProcessChannelMode(QProcess::MergedChannels);
    nginx_.start(QStringLiteral("nginx"), {"-p", root, "-c", root + "/nginx.conf", "-e", root + "/error.log"});
    const QDeadlineTimer deadline(std::chrono::seconds(30));
    while (!Accepts(port_)) {
        // An nginx that has exited is reported at once instead of after 30 seconds. Throwing from
        // the constructor skips the destructor below; QProcess then kills a child that still runs.
        if (nginx_.state() == QProcess::NotRunning || deadline.hasExpired()) {
            QFile log(root + "/error.log");
            log.open(QIODevice::ReadOnly);
            throw std::runtime_error(("test TLS server: nginx did not start: " + nginx_.errorString().toUtf8() + ' ' +
                                      nginx_.readAll() + log.readAll())
                                         .toStdString());
        }
        QThread::msleep(20);
    }
}

TlsServer::~TlsServer() {
    nginx_.terminate();
    if (!nginx_.waitForFinished(10000)) {
        nginx_.kill();
        nginx_.waitForFinished(10000);
    }
}

QUrl TlsServer::BaseUrl() const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(port_));
}

QString TlsServer::CertificateFile() const {
    return dir_.path() + QStringLiteral("/cert.pem");
}

}  // namespace quorvel::test
