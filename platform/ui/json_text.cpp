/*
 * Writes JSON strings and numbers straight into a QString, copying runs of plain characters whole
 * and escaping the rest.
 */
#include "platform/ui/json_text.h"

namespace quorvel::platform {

void AppendJsonString(QString& out, QStringView text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += u'"';
    qsizetype plainFrom = 0;
    const auto flush = [&](qsizetype upTo) {
        if (upTo > plainFrom) out += text.mid(plainFrom, upTo - plainFrom);
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // U+2028 and U+2029 are legal in JSON but were line ends in older JavaScript string
        // literals, so they are escaped too.
        if (c >= 0x20 && c != u'"' && c != u'\\' && c != 0x2028 && c != 0x2029) continue;
        flush(i);
        plainFrom = i + 1;
        switch (c) {
        case u'"': out += u"\\\""; break;
        case u'\\': out += u"\\\\"; break;
        case u'\n': out += u"\\n"; break;
        case u'\r': out += u"\\r"; break;
        case u'\t': out += u"\\t"; break;
        default:
            out += u"\\u";
            // Four hex digits, highest first: 0x1f gives 0, 0, 1, f.
            for (int shift = 12; shift >= 0; shift -= 4) out += QLatin1Char(hex[(c >> shift) & 0xf]);
        }
    }
    flush(text.size());
    out += u'"';
}

void AppendJsonNumber(QString& out, qint64 number) {
    out += QString::number(number);
}

}  // namespace quorvel::platform
