#include "update/http_response.h"

#include "update/curl_transfer.h"
#include "update/http_errors.h"

#include <QRegularExpression>

namespace quorvel::update {
namespace {

// The length that frames the body (RFC 9112, section 6.3). Lengths that
// disagree make the answer unusable: curl would frame it by the first one.
std::optional<qint64> FramingLength(const CurlTransfer& transfer) {
    const int statusCode = transfer.StatusCode();
    if (statusCode == 204 || statusCode == 304 || !transfer.HeaderValues("Transfer-Encoding").isEmpty())
        return std::nullopt;
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    std::optional<qint64> length;
    for (const QByteArray& value : transfer.HeaderValues("Content-Length")) {
        for (const QByteArray& part : value.split(',')) {
            const QByteArray text = part.trimmed();
            if (!digits.match(QString::fromLatin1(text)).hasMatch() || (length && *length != text.toLongLong()))
                throw HttpRequestError("The server sent an invalid Content-Length.");
            length = text.toLongLong();
        }
    }
    return length;
}

}  // namespace

HttpResponse::HttpResponse(std::unique_ptr<CurlTransfer> transfer, QDeadlineTimer bodyDeadline,
                           std::chrono::milliseconds stallTimeout)
    : transfer_(std::move(transfer)),
      statusCode_(transfer_->StatusCode()),
      contentLength_(FramingLength(*transfer_)),
      bodyDeadline_(bodyDeadline),
      stallTimeout_(stallTimeout) {}

HttpResponse::~HttpResponse() = default;

QList<QByteArray> HttpResponse::HeaderValues(QByteArrayView name) const {
    return transfer_->HeaderValues(name);
}

QCoro::Task<QByteArray> HttpResponse::ReadSomeAsync(std::stop_token token) {
    const QDeadlineTimer stall(stallTimeout_);
    const QString wholeBodyLate = QStringLiteral("the body did not end in time");
    for (;;) {
        // A body that keeps trickling in must still end by its deadline.
        if (!transfer_->Finished() && bodyDeadline_.hasExpired()) transfer_->TimedOut(wholeBodyLate);
        QByteArray piece = transfer_->TakeBody();
        if (!piece.isEmpty()) co_return piece;
        if (transfer_->Finished()) {
            transfer_->ThrowIfFailed();
            co_return QByteArray();
        }
        const bool stallFirst = stall < bodyDeadline_;
        // Named, not built inside the co_await: GCC 12 mishandles such temporaries.
        QString late =
            stallFirst ? QStringLiteral("no body bytes for %1 ms").arg(stallTimeout_.count()) : wholeBodyLate;
        co_await transfer_->WaitAsync(stallFirst ? stall : bodyDeadline_, token, std::move(late));
    }
}

}  // namespace quorvel::update
