#include "update/curl_transfer.h"

#include "base/errors.h"
#include "update/http_errors.h"
#include "update/update_log.h"

#include <stdexcept>

namespace quorvel::update {
namespace {

// curl stops reading once this much of the body waits for the reader.
constexpr qsizetype MaxBufferedBody = 512 * 1024;
// One read from the socket at most; the size of the download's own buffer.
constexpr long ReceiveBufferBytes = 128 * 1024;

void InitialiseCurl() {
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (initialised != CURLE_OK) throw std::runtime_error("libcurl could not be initialised");
}

// The proxy variables as the usual tools read them: lower case first, then
// upper case.
QByteArray Environment(const char* lower, const char* upper) {
    QByteArray value = qgetenv(lower);
    return value.isEmpty() ? qgetenv(upper) : value;
}

QByteArray ProxyFor(const QUrl& url) {
    const bool tls = url.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
    QByteArray proxy = tls ? Environment("https_proxy", "HTTPS_PROXY") : Environment("http_proxy", "HTTP_PROXY");
    return proxy.isEmpty() ? Environment("all_proxy", "ALL_PROXY") : proxy;
}

bool IsSecureChannelFailure(CURLcode code) {
    switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
        return true;
    default:
        return false;
    }
}

template <typename Value>
void Set(CURL* easy, CURLoption option, Value value) {
    if (const CURLcode code = curl_easy_setopt(easy, option, value); code != CURLE_OK)
        throw std::runtime_error(std::string("libcurl refused an option: ") + curl_easy_strerror(code));
}

}  // namespace

CurlTransfer::List CurlTransfer::Append(List list, const QByteArray& line) {
    curl_slist* appended = curl_slist_append(list.get(), line.constData());
    if (!appended) throw std::bad_alloc();
    list.release();
    return List(appended);
}

CurlTransfer::CurlTransfer(const QList<HttpHeader>& headers, const QString& certificateAuthorities)
    : certificateAuthorities_(certificateAuthorities.toLocal8Bit()) {
    InitialiseCurl();
    multi_.reset(curl_multi_init());
    easy_.reset(curl_easy_init());
    if (!multi_ || !easy_) throw std::runtime_error("libcurl could not make a transfer");
    curl_multi_setopt(multi_.get(), CURLMOPT_SOCKETFUNCTION, &CurlTransfer::OnSocket);
    curl_multi_setopt(multi_.get(), CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_.get(), CURLMOPT_TIMERFUNCTION, &CurlTransfer::OnTimer);
    curl_multi_setopt(multi_.get(), CURLMOPT_TIMERDATA, this);

    curlTimer_.setSingleShot(true);
    QObject::connect(&curlTimer_, &QTimer::timeout, &context_, [this] { Drive(CURL_SOCKET_TIMEOUT, 0); });
    deadlineTimer_.setSingleShot(true);
    deadlineTimer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadlineTimer_, &QTimer::timeout, &context_, [this] { Wake(); });

    // Only the caller's headers go out: curl's default Accept is removed,
    // and it adds no user agent or encoding unless asked.
    requestHeaders_ = Append(nullptr, "Accept:");
    for (const auto& [name, value] : headers) {
        // "Name:" would remove a header; "Name;" sends it with an empty value.
        requestHeaders_ = Append(std::move(requestHeaders_), value.isEmpty() ? name + ';' : name + ": " + value);
    }
    proxyHeaders_ = Append(nullptr, "Proxy-Connection:");

    CURL* easy = easy_.get();
    Set(easy, CURLOPT_ERRORBUFFER, errorText_);
    Set(easy, CURLOPT_HTTPHEADER, requestHeaders_.get());
    Set(easy, CURLOPT_PROXYHEADER, proxyHeaders_.get());
    Set(easy, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE);
    Set(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    Set(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed by the client, which knows which it may follow.
    Set(easy, CURLOPT_FOLLOWLOCATION, 0L);
    Set(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    Set(easy, CURLOPT_NOSIGNAL, 1L);
    // A name still being looked up when the transfer is dropped must not
    // hold the thread until the lookup ends.
    Set(easy, CURLOPT_QUICK_EXIT, 1L);
    Set(easy, CURLOPT_BUFFERSIZE, ReceiveBufferBytes);
    Set(easy, CURLOPT_HEADERFUNCTION, &CurlTransfer::OnHeader);
    Set(easy, CURLOPT_HEADERDATA, this);
    Set(easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::OnBody);
    Set(easy, CURLOPT_WRITEDATA, this);
    if (!certificateAuthorities_.isEmpty()) {
        Set(easy, CURLOPT_CAINFO, certificateAuthorities_.constData());
        Set(easy, CURLOPT_PROXY_CAINFO, certificateAuthorities_.constData());
    }
}

CurlTransfer::~CurlTransfer() {
    Stop();
    // The multi handle may still report sockets to the watches while it
    // closes, so it goes before them; the header lists outlive the handles.
    easy_.reset();
    multi_.reset();
}

void CurlTransfer::Start(const QUrl& url) {
    Stop();
    headArrived_ = false;
    statusCode_ = 0;
    headers_.clear();
    body_.clear();
    finished_ = false;
    result_ = CURLE_OK;
    errorText_[0] = '\0';

    QUrl target = url;
    target.setFragment(QString());
    url_ = target.toEncoded();
    // Chosen here from the environment, so that each variable is read in
    // either case, and only the one for the address's scheme applies.
    proxy_ = ProxyFor(url);
    noProxy_ = Environment("no_proxy", "NO_PROXY");
    Set(easy_.get(), CURLOPT_URL, url_.constData());
    Set(easy_.get(), CURLOPT_PROXY, proxy_.constData());
    Set(easy_.get(), CURLOPT_NOPROXY, noProxy_.constData());

    if (const CURLMcode code = curl_multi_add_handle(multi_.get(), easy_.get()); code != CURLM_OK)
        throw std::runtime_error(std::string("libcurl could not start a transfer: ") + curl_multi_strerror(code));
    running_ = true;
}

// The sockets stay watched as curl says: it may keep the connection for the
// next request.
void CurlTransfer::Stop() {
    if (!running_) return;
    if (paused_) curl_easy_pause(easy_.get(), CURLPAUSE_CONT);
    paused_ = false;
    curl_multi_remove_handle(multi_.get(), easy_.get());
    running_ = false;
}

QList<QByteArray> CurlTransfer::HeaderValues(QByteArrayView name) const {
    QList<QByteArray> values;
    for (const auto& [headerName, value] : headers_)
        if (headerName.compare(name, Qt::CaseInsensitive) == 0) values.append(value);
    return values;
}

QByteArray CurlTransfer::TakeBody() {
    QByteArray piece = std::exchange(body_, QByteArray());
    if (paused_) {
        paused_ = false;
        // May hand over the bytes it held back at once, through OnBody.
        curl_easy_pause(easy_.get(), CURLPAUSE_CONT);
    }
    return piece;
}

void CurlTransfer::ThrowIfFailed() const {
    if (!finished_ || (result_ == CURLE_OK && headArrived_)) return;
    const QString cause = result_ != CURLE_OK
                              ? QString::fromUtf8(errorText_[0] ? errorText_ : curl_easy_strerror(result_))
                              : QStringLiteral("the server closed the connection without an answer");
    if (result_ == CURLE_OPERATION_TIMEDOUT) TimedOut(cause);
    const QString message = QStringLiteral("GET %1: %2").arg(QString::fromLatin1(url_), cause);
    qCWarning(HttpClientLog).noquote() << message;
    if (IsSecureChannelFailure(result_)) throw SecureChannelError(message.toStdString());
    throw HttpRequestError(message.toStdString());
}

void CurlTransfer::TimedOut(const QString& cause) const {
    const QString message = QStringLiteral("GET %1: %2").arg(QString::fromLatin1(url_), cause);
    qCWarning(HttpClientLog).noquote() << message;
    throw RequestTimedOut(message.toStdString());
}

QCoro::Task<> CurlTransfer::WaitAsync(QDeadlineTimer deadline, std::stop_token token, QString late) {
    if (token.stop_requested()) throw OperationCanceled();
    if (deadline.hasExpired()) TimedOut(late);
    // The callback may run on another thread: it only queues a call, which
    // is dropped if the transfer is gone by then.
    std::stop_callback onStop(
        token, [this] { QMetaObject::invokeMethod(&context_, [this] { Wake(); }, Qt::QueuedConnection); });
    if (!deadline.isForever()) {
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
        deadlineTimer_.start(std::min<std::chrono::milliseconds>(remaining, std::chrono::hours(24)));
    }
    Resumption resumption{*this, {}};  // named first: see the GCC 12 note in platform/device/main_thread.h
    co_await resumption;
    deadlineTimer_.stop();
    if (token.stop_requested()) throw OperationCanceled();
    if (deadline.hasExpired()) TimedOut(late);
}

void CurlTransfer::Resumption::await_suspend(std::coroutine_handle<> waiting) noexcept {
    handle = waiting;
    transfer.waiter_ = waiting;
}

CurlTransfer::Resumption::~Resumption() {
    if (transfer.waiter_ == handle) transfer.waiter_ = nullptr;
}

void CurlTransfer::Wake() {
    if (!waiter_ || wakeQueued_) return;
    wakeQueued_ = true;
    QMetaObject::invokeMethod(
        &context_,
        [this] {
            wakeQueued_ = false;
            if (const std::coroutine_handle<> waiter = std::exchange(waiter_, nullptr)) waiter.resume();
        },
        Qt::QueuedConnection);
}

int CurlTransfer::OnSocket(CURL*, curl_socket_t socket, int what, void* self, void*) {
    static_cast<CurlTransfer*>(self)->WatchSocket(socket, what);
    return 0;
}

int CurlTransfer::OnTimer(CURLM*, long milliseconds, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    if (milliseconds < 0) transfer->curlTimer_.stop();
    // Never at once: curl must not be re-entered from its own callback.
    else transfer->curlTimer_.start(static_cast<int>(std::min<long>(milliseconds, 24L * 3600 * 1000)));
    return 0;
}

void CurlTransfer::WatchSocket(curl_socket_t socket, int what) {
    if (what == CURL_POLL_REMOVE) {
        if (const auto found = watches_.find(socket); found != watches_.end()) {
            Retire(found->second.read);
            Retire(found->second.write);
            watches_.erase(found);
        }
        return;
    }
    Watch& watch = watches_[socket];
    SetNotifier(watch.read, socket, QSocketNotifier::Read, what & CURL_POLL_IN);
    SetNotifier(watch.write, socket, QSocketNotifier::Write, what & CURL_POLL_OUT);
}

void CurlTransfer::SetNotifier(std::unique_ptr<QSocketNotifier>& notifier, curl_socket_t socket,
                               QSocketNotifier::Type type, bool wanted) {
    if (!wanted) {
        Retire(notifier);
        return;
    }
    if (notifier) return;
    notifier = std::make_unique<QSocketNotifier>(socket, type);
    const int events = type == QSocketNotifier::Read ? CURL_CSELECT_IN : CURL_CSELECT_OUT;
    QObject::connect(notifier.get(), &QSocketNotifier::activated, &context_,
                     [this, socket, events] { Drive(socket, events); });
}

void CurlTransfer::Retire(std::unique_ptr<QSocketNotifier>& notifier) {
    if (!notifier) return;
    notifier->setEnabled(false);
    retired_.push_back(std::move(notifier));
}

void CurlTransfer::Drive(curl_socket_t socket, int events) {
    // Not the notifier being served: that one is still wanted.
    retired_.clear();
    int running = 0;
    curl_multi_socket_action(multi_.get(), socket, events, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_.get(), &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        finished_ = true;
        result_ = message->data.result;
    }
    Wake();
}

size_t CurlTransfer::OnHeader(char* data, size_t size, size_t count, void* self) {
    static_cast<CurlTransfer*>(self)->HeaderLine(QByteArray(data, static_cast<qsizetype>(size * count)));
    return size * count;
}

void CurlTransfer::HeaderLine(QByteArray line) {
    if (headArrived_) return;  // trailers of a chunked body are not used
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    if (line.isEmpty()) {
        long status = 0;
        curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
        statusCode_ = static_cast<int>(status);
        // Interim answers (100 Continue and the like) precede the real one.
        headArrived_ = statusCode_ >= 200;
        return;
    }
    if (line.startsWith("HTTP/")) {
        headers_.clear();
        return;
    }
    if ((line.startsWith(' ') || line.startsWith('\t')) && !headers_.isEmpty()) {
        headers_.last().second += ' ' + line.trimmed();
        return;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon > 0) headers_.append(HttpHeader(line.left(colon).trimmed(), line.mid(colon + 1).trimmed()));
}

size_t CurlTransfer::OnBody(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    if (transfer->body_.size() >= MaxBufferedBody) {
        transfer->paused_ = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // Reserved at once: appending piece by piece to an empty array copies
    // far more than it keeps.
    if (transfer->body_.capacity() == 0) transfer->body_.reserve(MaxBufferedBody + CURL_MAX_WRITE_SIZE);
    transfer->body_.append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

}  // namespace quorvel::update
