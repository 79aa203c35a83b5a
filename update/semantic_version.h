#pragma once
// Semantic versions (SemVer 2.0.0) and their precedence. Beyond the standard
// grammar the parser accepts a leading "v" or "V" (as in tag names) and a
// missing patch number ("1.4" reads as 1.4.0); a lone major number, leading
// zeros, empty identifiers, white space and numbers beyond 64 bits do not
// parse. Build metadata parses but takes no part in the comparison.
#include <QString>
#include <QStringList>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <optional>

namespace quorvel::update {

class SemanticVersion {
public:
    static std::optional<SemanticVersion> Parse(QStringView text);

    std::uint64_t Major() const { return major_; }
    std::uint64_t Minor() const { return minor_; }
    std::uint64_t Patch() const { return patch_; }
    const QStringList& PreRelease() const { return preRelease_; }
    const QStringList& Build() const { return build_; }

    // Precedence: versions that differ only in build metadata are equivalent.
    std::weak_ordering operator<=>(const SemanticVersion& other) const;
    bool operator==(const SemanticVersion& other) const { return (*this <=> other) == 0; }

private:
    SemanticVersion() = default;

    std::uint64_t major_ = 0;
    std::uint64_t minor_ = 0;
    std::uint64_t patch_ = 0;
    QStringList preRelease_;
    QStringList build_;
};

}  // namespace quorvel::update
