#pragma once
// Small text tests the update library shares.
#include <QString>

#include <optional>

namespace quorvel::update {

// None, empty, or white space only.
bool IsBlank(const std::optional<QString>& text);

// Ordinal comparison where none equals only none.
bool SameText(const std::optional<QString>& a, const std::optional<QString>& b);

}  // namespace quorvel::update
