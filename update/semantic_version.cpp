/*
 * Parses version texts with one regular expression and orders the results. Parse is the only way
 * for callers to make a version from text, so the comparison can rely on identifiers that are not
 * empty and numbers without leading zeros.
 */
#include "update/semantic_version.h"

#include <QRegularExpression>

namespace quorvel::update {
namespace {

// True for an empty identifier too, but the grammar lets none through.
bool IsNumeric(QStringView identifier) {
    return std::all_of(identifier.begin(), identifier.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Gives none above 18446744073709551615, which makes Parse reject the whole version.
std::optional<std::uint64_t> ParseNumber(QStringView text) {
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

// Numeric identifiers compare as numbers (no leading zeros, so by length and
// then by digits, whatever their size); numeric ones sort before others.
std::weak_ordering CompareIdentifiers(const QString& a, const QString& b) {
    const bool aNumeric = IsNumeric(a);
    const bool bNumeric = IsNumeric(b);
    if (aNumeric != bNumeric) return aNumeric ? std::weak_ordering::less : std::weak_ordering::greater;
    // 9 and 10 differ in length, so 9 comes first; compared as text, 10 would.
    if (aNumeric && a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b, Qt::CaseSensitive) <=> 0;
}

}  // namespace

std::optional<SemanticVersion> SemanticVersion::Parse(QStringView text) {
    static const QRegularExpression grammar(QStringLiteral(
        "^[vV]?(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)(?:\\.(0|[1-9][0-9]*))?"
        "(?:-((?:0|[1-9][0-9]*|[0-9]*[A-Za-z-][0-9A-Za-z-]*)"
        "(?:\\.(?:0|[1-9][0-9]*|[0-9]*[A-Za-z-][0-9A-Za-z-]*))*))?"
        "(?:\\+([0-9A-Za-z-]+(?:\\.[0-9A-Za-z-]+)*))?$"));
    const QString subject = text.toString();
    const QRegularExpressionMatch match = grammar.match(subject);
    if (!match.hasMatch()) return std::nullopt;

    const auto major = ParseNumber(match.capturedView(1));
    const auto minor = ParseNumber(match.capturedView(2));
    // A missing patch leaves an empty view, which ParseNumber would reject, so zero is supplied
    // here.
    const auto patch = match.capturedView(3).isEmpty() ? std::optional<std::uint64_t>(0)
                                                       : ParseNumber(match.capturedView(3));
    if (!major || !minor || !patch) return std::nullopt;

    SemanticVersion version;
    version.major_ = *major;
    version.minor_ = *minor;
    version.patch_ = *patch;
    if (match.hasCaptured(4)) version.preRelease_ = match.captured(4).split(u'.');
    if (match.hasCaptured(5)) version.build_ = match.captured(5).split(u'.');
    return version;
}

// The order runs 2.1.0-rc, 2.1.0-rc.1, 2.1.0-rc.x, 2.1.0: a longer list wins after equal parts,
// and a number comes before a word.
std::weak_ordering SemanticVersion::operator<=>(const SemanticVersion& other) const {
    if (const auto order = std::tie(major_, minor_, patch_) <=> std::tie(other.major_, other.minor_, other.patch_);
        order != 0)
        return order;
    // A pre-release comes before its normal version.
    if (preRelease_.isEmpty() || other.preRelease_.isEmpty())
        return preRelease_.isEmpty() <=> other.preRelease_.isEmpty();
    for (qsizetype i = 0; i < std::min(preRelease_.size(), other.preRelease_.size()); ++i)
        if (const auto order = CompareIdentifiers(preRelease_[i], other.preRelease_[i]); order != 0) return order;
    return preRelease_.size() <=> other.preRelease_.size();
}

}  // namespace quorvel::update
