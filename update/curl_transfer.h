#pragma once
// One GET at a time through libcurl, driven by the event loop of the thread
// that made it: curl's multi interface watches its sockets through
// QSocketNotifier and its own time-outs through a QTimer, so no wait blocks
// the thread. The answer's head and body are collected here; the body is
// buffered only up to a bound, beyond which curl stops reading until the
// reader takes what is buffered.
#include "update/http_client.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <QCoroTask>

#include <curl/curl.h>

#include <coroutine>
#include <map>
#include <memory>
#include <stop_token>
#include <vector>

namespace quorvel::update {

class CurlTransfer {
public:
    // `headers` are sent with every request, checked by the caller;
    // `certificateAuthorities` names a CA file to trust instead of the
    // system store when it is not empty.
    CurlTransfer(const QList<HttpHeader>& headers, const QString& certificateAuthorities);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Starts a GET of `url`, dropping whatever exchange went before.
    void Start(const QUrl& url);

    // True once the final answer's status line and headers have arrived.
    bool HeadArrived() const { return headArrived_; }
    int StatusCode() const { return statusCode_; }
    // Every value of the named header (names compared without case), in order.
    QList<QByteArray> HeaderValues(QByteArrayView name) const;

    // The body bytes buffered so far; empty when none are.
    QByteArray TakeBody();
    // True once the exchange has ended, with the whole body or a failure.
    bool Finished() const { return finished_; }
    // Throws the failure the exchange ended with (HttpRequestError,
    // SecureChannelError, RequestTimedOut), if any.
    void ThrowIfFailed() const;
    // Throws RequestTimedOut for `cause`. Failures are logged with their
    // cause, since callers may turn them into a status alone.
    [[noreturn]] void TimedOut(const QString& cause) const;

    // Waits until the state above may have changed. Throws OperationCanceled
    // when `token` stops and TimedOut(late) when `deadline` passes.
    QCoro::Task<> WaitAsync(QDeadlineTimer deadline, std::stop_token token, QString late);

private:
    template <typename Handle, auto Free>
    struct Deleter {
        void operator()(Handle* handle) const { Free(handle); }
    };
    using Multi = std::unique_ptr<CURLM, Deleter<CURLM, curl_multi_cleanup>>;
    using Easy = std::unique_ptr<CURL, Deleter<CURL, curl_easy_cleanup>>;
    using List = std::unique_ptr<curl_slist, Deleter<curl_slist, curl_slist_free_all>>;

    // Parks the waiting coroutine; forgets it if its frame goes away.
    struct Resumption {
        CurlTransfer& transfer;
        std::coroutine_handle<> handle;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) noexcept;
        void await_resume() const noexcept {}
        ~Resumption();
    };

    struct Watch {
        std::unique_ptr<QSocketNotifier> read;
        std::unique_ptr<QSocketNotifier> write;
    };

    static List Append(List list, const QByteArray& line);
    static int OnSocket(CURL*, curl_socket_t socket, int what, void* self, void*);
    static int OnTimer(CURLM*, long milliseconds, void* self);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnBody(char* data, size_t size, size_t count, void* self);

    void WatchSocket(curl_socket_t socket, int what);
    void SetNotifier(std::unique_ptr<QSocketNotifier>& notifier, curl_socket_t socket, QSocketNotifier::Type type,
                     bool wanted);
    void Retire(std::unique_ptr<QSocketNotifier>& notifier);
    void Drive(curl_socket_t socket, int events);
    void HeaderLine(QByteArray line);
    void Stop();
    void Wake();

    // Released in the destructor's order, not the members'.
    Multi multi_;
    Easy easy_;
    List requestHeaders_;
    List proxyHeaders_;
    QByteArray certificateAuthorities_;
    QByteArray url_;
    QByteArray proxy_;
    QByteArray noProxy_;
    char errorText_[CURL_ERROR_SIZE] = {};

    // Context of every queued call, notifier and timer here: whatever it has
    // queued dies with it.
    QObject context_;
    QTimer curlTimer_;      // curl's own time-outs
    QTimer deadlineTimer_;  // the waiter's deadline
    // The one coroutine in WaitAsync, resumed from the event loop at most
    // once per wait, never inside curl's stack.
    std::coroutine_handle<> waiter_;
    bool wakeQueued_ = false;
    std::map<curl_socket_t, Watch> watches_;
    // Notifiers curl no longer wants; deleted outside their own signal.
    std::vector<std::unique_ptr<QSocketNotifier>> retired_;

    bool running_ = false;
    bool headArrived_ = false;
    int statusCode_ = 0;
    QList<HttpHeader> headers_;
    QByteArray body_;
    bool paused_ = false;
    bool finished_ = false;
    CURLcode result_ = CURLE_OK;
};

}  // namespace quorvel::update
