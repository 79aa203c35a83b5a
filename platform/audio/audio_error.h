#pragma once
// A failure reported by an audio platform operation, as a value: the
// operations answer "an error or none", and an error may lack a description.
#include <QString>

#include <optional>

namespace quorvel::platform {

struct AudioError {
    std::optional<QString> LocalizedDescription;
};

// The error's description; `fallback` when there is no error or it has none.
inline QString DescriptionOr(const std::optional<AudioError>& error, const QString& fallback = {}) {
    return error && error->LocalizedDescription ? *error->LocalizedDescription : fallback;
}

}  // namespace quorvel::platform
