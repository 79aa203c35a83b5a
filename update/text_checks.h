#pragma once
// Small text tests the update library shares.
#include <QString>

#include <initializer_list>
#include <optional>

namespace quorvel::update {

// None, empty, or white space only.
bool IsBlank(const std::optional<QString>& text);

// Ordinal comparison where none equals only none.
bool SameText(const std::optional<QString>& a, const std::optional<QString>& b);

// The pieces one after another.
QString Concat(std::initializer_list<QStringView> pieces);

}  // namespace quorvel::update
