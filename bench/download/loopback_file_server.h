#pragma once
// An HTTP/1.1 server on 127.0.0.1 that answers every GET with the same body
// of a given size, framed by Content-Length, then closes the connection. The
// body is written from memory by a thread of its own, one connection at a
// time, so that neither a disk nor the client's own threads hold it back.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace quorvel::bench {

class LoopbackFileServer {
public:
    // Listens at once; throws std::runtime_error when it cannot.
    explicit LoopbackFileServer(std::int64_t bodyBytes);
    ~LoopbackFileServer();
    LoopbackFileServer(const LoopbackFileServer&) = delete;
    LoopbackFileServer& operator=(const LoopbackFileServer&) = delete;

    // http://127.0.0.1:<port>/<fileName>
    std::string Url(const std::string& fileName) const;

private:
    void ServeAll();
    void Serve(int connection) const;

    std::int64_t bodyBytes_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace quorvel::bench
