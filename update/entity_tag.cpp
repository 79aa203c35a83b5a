/*
 * Parses the ETag values of an answer into one tag, and checks a stored tag before it goes into a
 * request.
 */
#include "update/entity_tag.h"

namespace quorvel::update {

std::optional<QString> ReadEntityTag(const QList<QByteArray>& values) {
    if (values.size() != 1) return std::nullopt;
    const QByteArray value = values.first().trimmed();
    const qsizetype open = value.startsWith("W/") ? 2 : 0;
    // The two quotes must be different characters: for W/" open is 2, and the size 3 is below 4,
    // so it is refused.
    if (value.size() < open + 2 || value[open] != '"' || !value.endsWith('"')) return std::nullopt;
    for (qsizetype i = open + 1; i < value.size() - 1; ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        // etagc: %x21 / %x23-7E / obs-text
        if (c < 0x21 || c == '"' || c == 0x7F) return std::nullopt;
    }
    return QString::fromLatin1(value);
}

bool CanSendEntityTag(const QString& tag) {
    return std::all_of(tag.begin(), tag.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u >= 0x20 && u != 0x7F && u <= 0xFF && !(u >= 0x80 && u < 0xA0);
    });
}

}  // namespace quorvel::update
