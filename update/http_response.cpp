#include "update/http_response.h"

#include "update/http_errors.h"

namespace quorvel::update {
namespace {

constexpr qsizetype MaxChunkLineLength = 4096;

}  // namespace

HttpResponse::HttpResponse(std::unique_ptr<HttpConnection> connection, int statusCode, QList<HttpHeader> headers,
                           Framing framing, qint64 contentLength, std::chrono::milliseconds idleTimeout)
    : connection_(std::move(connection)),
      statusCode_(statusCode),
      headers_(std::move(headers)),
      framing_(framing),
      contentLength_(contentLength),
      remaining_(framing == Framing::Length ? contentLength : 0),
      done_(framing == Framing::None || (framing == Framing::Length && contentLength == 0)),
      idleTimeout_(idleTimeout) {}

HttpResponse::~HttpResponse() = default;

QList<QByteArray> HttpResponse::HeaderValues(QByteArrayView name) const {
    QList<QByteArray> values;
    for (const auto& [headerName, value] : headers_)
        if (headerName.compare(name, Qt::CaseInsensitive) == 0) values.append(value);
    return values;
}

std::optional<qint64> HttpResponse::ContentLength() const {
    if (framing_ != Framing::Length) return std::nullopt;
    return contentLength_;
}

QDeadlineTimer HttpResponse::IdleDeadline() const {
    return QDeadlineTimer(idleTimeout_);
}

QCoro::Task<QByteArray> HttpResponse::ReadSomeAsync(std::stop_token token) {
    if (done_) co_return QByteArray();
    switch (framing_) {
    case Framing::Length: {
        QByteArray piece = co_await TakeAsync(remaining_, token);
        if (piece.isEmpty())
            throw HttpRequestError("The server closed the connection before the whole answer arrived.");
        remaining_ -= piece.size();
        done_ = remaining_ == 0;
        co_return piece;
    }
    case Framing::UntilClose: {
        QByteArray piece = co_await TakeAsync(std::numeric_limits<qint64>::max(), token);
        done_ = piece.isEmpty();
        co_return piece;
    }
    case Framing::Chunked:
        co_return co_await ReadChunkedAsync(token);
    case Framing::None:
        break;
    }
    co_return QByteArray();
}

// Up to atMost buffered bytes, waiting for some when none are buffered; empty
// when the peer has closed.
QCoro::Task<QByteArray> HttpResponse::TakeAsync(qint64 atMost, std::stop_token token) {
    QByteArray& buffer = connection_->Buffer();
    if (buffer.isEmpty() && !co_await connection_->FillAsync(IdleDeadline(), token)) co_return QByteArray();
    const qsizetype count = static_cast<qsizetype>(std::min<qint64>(atMost, buffer.size()));
    QByteArray piece = buffer.left(count);
    buffer.remove(0, count);
    co_return piece;
}

QCoro::Task<QByteArray> HttpResponse::ReadChunkedAsync(std::stop_token token) {
    if (remaining_ == 0) {
        const QByteArray line = co_await connection_->ReadLineAsync(MaxChunkLineLength, IdleDeadline(), token);
        const qsizetype extensions = line.indexOf(';');
        const QByteArray size = (extensions < 0 ? line : line.left(extensions)).trimmed();
        bool ok = false;
        remaining_ = size.toLongLong(&ok, 16);
        if (!ok || size.isEmpty() || remaining_ < 0 || size.startsWith('-') || size.startsWith('+'))
            throw HttpRequestError("The server sent a malformed chunk size.");
        if (remaining_ == 0) {
            // Trailer fields end with an empty line; they are not used.
            while (!(co_await connection_->ReadLineAsync(MaxChunkLineLength, IdleDeadline(), token)).isEmpty()) {
            }
            done_ = true;
            co_return QByteArray();
        }
    }
    QByteArray piece = co_await TakeAsync(remaining_, token);
    if (piece.isEmpty())
        throw HttpRequestError("The server closed the connection before the whole answer arrived.");
    remaining_ -= piece.size();
    if (remaining_ == 0 &&
        !(co_await connection_->ReadLineAsync(MaxChunkLineLength, IdleDeadline(), token)).isEmpty())
        throw HttpRequestError("The server sent a malformed chunk.");
    co_return piece;
}

}  // namespace quorvel::update
