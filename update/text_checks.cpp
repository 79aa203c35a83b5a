/*
 * Holds text helpers in which an absent text counts as blank but is not the same as an empty one.
 */
#include "update/text_checks.h"

namespace quorvel::update {

bool IsBlank(const std::optional<QString>& text) {
    return !text || text->trimmed().isEmpty();
}

bool SameText(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (a.has_value() != b.has_value()) return false;
    // Both have a value or neither does by now, so testing a covers b too.
    return !a || a->compare(*b, Qt::CaseSensitive) == 0;
}

QString Concat(std::initializer_list<QStringView> pieces) {
    QString text;
    for (const QStringView piece : pieces) text += piece;
    return text;
}

}  // namespace quorvel::update
