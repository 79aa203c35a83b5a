#include "bench/download/loopback_file_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace quorvel::bench {
namespace {

// As large as the kernel's loopback send buffer grows, so that one call
// mostly fills it.
constexpr size_t PieceBytes = 4 << 20;
constexpr size_t MaxRequestHeadBytes = 64 << 10;

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("loopback server: " + what + ": " + std::strerror(errno));
}

// False when the client has gone.
bool SendAll(int connection, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(connection, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

// Reads up to the empty line that ends a request's head; the head itself
// is not looked at, since every request gets the same answer.
bool ReadRequestHead(int connection) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        if (head.size() > MaxRequestHeadBytes) return false;
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        head.append(buffer, static_cast<size_t>(got));
    }
    return true;
}

}  // namespace

LoopbackFileServer::LoopbackFileServer(std::int64_t bodyBytes) : bodyBytes_(bodyBytes) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) Fail("cannot make a socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener_);
        Fail("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { ServeAll(); });
}

LoopbackFileServer::~LoopbackFileServer() {
    stopping_ = true;
    // Wakes the thread from accept().
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
}

std::string LoopbackFileServer::Url(const std::string& fileName) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + fileName;
}

void LoopbackFileServer::ServeAll() {
    while (!stopping_) {
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        Serve(connection);
        ::close(connection);
    }
}

void LoopbackFileServer::Serve(int connection) const {
    static const std::vector<char> piece = [] {
        std::vector<char> bytes(PieceBytes);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + i / 4096);
        return bytes;
    }();
    if (!ReadRequestHead(connection)) return;
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                             std::to_string(bodyBytes_) + "\r\nConnection: close\r\n\r\n";
    if (!SendAll(connection, head.data(), head.size())) return;
    for (std::int64_t left = bodyBytes_; left > 0;) {
        const size_t size = static_cast<size_t>(std::min<std::int64_t>(left, PieceBytes));
        if (!SendAll(connection, piece.data(), size)) return;
        left -= static_cast<std::int64_t>(size);
    }
}

}  // namespace quorvel::bench
