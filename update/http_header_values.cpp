/*
 * Parses and checks single header values without keeping state between calls. ReadEntityTag and
 * ParseRetryAfter take the whole list of values and give nothing unless it holds exactly one.
 * ParseRetryAfter reads a value made of digits as a delay and leaves anything else to
 * ParseHttpDate, which matches three date forms and has Make validate the fields.
 */
#include "update/http_header_values.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace quorvel::update {

std::optional<QString> ReadEntityTag(const QList<QByteArray>& values) {
    if (values.size() != 1) return std::nullopt;
    const QByteArray value = values.first().trimmed();
    const qsizetype open = value.startsWith("W/") ? 2 : 0;
    // The size test keeps one quote from serving as both the opening and the closing one: a lone
    // quote has size 1, below 0 + 2. An empty tag, just two quotes, passes.
    if (value.size() < open + 2 || value[open] != '"' || !value.endsWith('"')) return std::nullopt;
    for (qsizetype i = open + 1; i < value.size() - 1; ++i) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // fail the test against 0x21.
        const auto c = static_cast<unsigned char>(value[i]);
        // etagc: %x21 / %x23-7E / obs-text
        if (c < 0x21 || c == '"' || c == 0x7F) return std::nullopt;
    }
    return QString::fromLatin1(value);
}

// Differs from ReadEntityTag's check: a space passes here, while 0x80 to 0x9F, accepted there, are
// refused. An empty string passes, since all_of holds for an empty range.
bool CanSendEntityTag(const QString& tag) {
    return std::all_of(tag.begin(), tag.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u >= 0x20 && u != 0x7F && u <= 0xFF && !(u >= 0x80 && u < 0xA0);
    });
}

namespace {

// Case-sensitive; the 0 for an unknown name makes the QDate in Make invalid, so the whole date is
// rejected.
int MonthNumber(QStringView name) {
    static const QStringView months[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                         u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    for (int i = 0; i < 12; ++i)
        if (months[i] == name) return i + 1;
    return 0;
}

std::optional<QDateTime> Make(int year, QStringView month, int day, int hour, int minute, int second) {
    const QDate date(year, MonthNumber(month), day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

}  // namespace

std::optional<QDateTime> ParseHttpDate(QByteArrayView text) {
    static const QRegularExpression imfFixdate(QStringLiteral(
        "^(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun), ([0-9]{2}) ([A-Z][a-z]{2}) ([0-9]{4}) "
        "([0-9]{2}):([0-9]{2}):([0-9]{2}) GMT$"));
    static const QRegularExpression rfc850(QStringLiteral(
        "^(?:Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday), ([0-9]{2})-([A-Z][a-z]{2})-([0-9]{2}) "
        "([0-9]{2}):([0-9]{2}):([0-9]{2}) GMT$"));
    static const QRegularExpression asctime(QStringLiteral(
        "^(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun) ([A-Z][a-z]{2}) ([ 0-9][0-9]) "
        "([0-9]{2}):([0-9]{2}):([0-9]{2}) ([0-9]{4})$"));

    const QString value = QString::fromLatin1(text).trimmed();
    auto number = [](const QRegularExpressionMatch& match, int group) {
        return match.captured(group).trimmed().toInt();
    };
    if (const auto m = imfFixdate.match(value); m.hasMatch())
        return Make(number(m, 3), m.capturedView(2), number(m, 1), number(m, 4), number(m, 5), number(m, 6));
    if (const auto m = rfc850.match(value); m.hasMatch()) {
        // A two-digit year is read as the nearest such year not more than
        // 50 years ahead (RFC 9110); by the current century is close enough.
        int year = 2000 + number(m, 3);
        // In 2025 the limit is 2075: 76 becomes 2076 and then 1976, while 75 stays 2075.
        if (year > QDate::currentDate().year() + 50) year -= 100;
        return Make(year, m.capturedView(2), number(m, 1), number(m, 4), number(m, 5), number(m, 6));
    }
    if (const auto m = asctime.match(value); m.hasMatch())
        return Make(number(m, 6), m.capturedView(1), number(m, 2), number(m, 3), number(m, 4), number(m, 5));
    return std::nullopt;
}

std::optional<RetryCondition> ParseRetryAfter(const QList<QByteArray>& values) {
    if (values.size() != 1) return std::nullopt;
    const QByteArray value = values.first().trimmed();
    // Must precede the digit test, which an empty value would pass and so become a delay of 0.
    if (value.isEmpty()) return std::nullopt;

    if (std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
        std::int64_t seconds = 0;
        for (const char digit : value) {
            const int d = digit - '0';
            // The test is made before multiplying, so the sum never overflows. From
            // 922337203685477580, a digit 7 gives exactly the maximum, while an 8 lowers the bound
            // to 922337203685477579 and saturates. Once at the maximum, every further digit keeps
            // it there.
            seconds = seconds > (max - d) / 10 ? max : seconds * 10 + d;
        }
        return RetryCondition{std::nullopt, seconds};
    }
    // A signed or fractional number also ends up here, matches no date form and gives nothing.
    if (auto date = ParseHttpDate(value)) return RetryCondition{std::move(date), std::nullopt};
    return std::nullopt;
}

}  // namespace quorvel::update
