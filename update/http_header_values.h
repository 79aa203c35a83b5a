#pragma once
// Values of the HTTP headers the release client reads and sends: entity tags
// (RFC 9110, section 8.8.3) in their header form, "tag" or W/"tag"; HTTP
// dates (section 5.6.7), IMF-fixdate and the obsolete RFC 850 and asctime
// forms that recipients must still accept, always GMT; and Retry-After, an
// HTTP date or a delay in seconds.
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace quorvel::update {

// The answer's entity tag from every ETag value it gave; none when there is
// none, more than one, or one that is not a valid tag.
std::optional<QString> ReadEntityTag(const QList<QByteArray>& values);

// Whether a stored tag can go into a request header unchanged: no control
// characters (they could end the header and start another) and nothing
// beyond Latin-1.
bool CanSendEntityTag(const QString& tag);

std::optional<QDateTime> ParseHttpDate(QByteArrayView text);

// Retry-After: a date, or a delay from now.
struct RetryCondition {
    std::optional<QDateTime> Date;
    // Whole seconds; saturates at the largest 64-bit value.
    std::optional<std::int64_t> DelaySeconds;
};

// From every value the answer gave for the header; none when there is none,
// more than one, or one that is neither form.
std::optional<RetryCondition> ParseRetryAfter(const QList<QByteArray>& values);

}  // namespace quorvel::update
