/*
 * Turns the text of an HTTP date into a UTC QDateTime, or into nothing when it cannot.
 * ParseHttpDate tries three anchored patterns in turn and passes the fields captured by the first
 * match to Make, which checks them as a calendar date and a clock time. The weekday must be a
 * known name but is not compared with the date.
 */
#include "update/http_date.h"

#include <QRegularExpression>

namespace quorvel::update {
namespace {

int MonthNumber(QStringView name) {
    static const QStringView months[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                         u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    for (int i = 0; i < 12; ++i)
        if (months[i] == name) return i + 1;
    return 0;
}

// The patterns only count digits, so impossible values are caught here: 31 Feb fails as a date,
// and so does an unknown month, for which MonthNumber gives 0. A seconds field of 60 fails as a
// time.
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
        // With 2025 as the current year, 94 becomes 2094, which is beyond 2075, and so 1994; 30
        // stays 2030.
        if (year > QDate::currentDate().year() + 50) year -= 100;
        return Make(year, m.capturedView(2), number(m, 1), number(m, 4), number(m, 5), number(m, 6));
    }
    // This form puts the year last, hence group 6 first. A one-digit day is padded with a space,
    // which number trims before converting.
    if (const auto m = asctime.match(value); m.hasMatch())
        return Make(number(m, 6), m.capturedView(1), number(m, 2), number(m, 3), number(m, 4), number(m, 5));
    return std::nullopt;
}

}  // namespace quorvel::update
