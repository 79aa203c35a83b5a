#pragma once
// A failure reported by an audio platform operation, as a value: the
// operations answer "an error or none", and an error may lack a description.
#include <QString>

#include <optional>

namespace quorvel::platform {

struct AudioError {
    std::optional<QString> LocalizedDescription;
};

// The error's description, when there is an error and it has one.
inline std::optional<QString> DescriptionOf(const std::optional<AudioError>& error) {
    return error ? error->LocalizedDescription : std::nullopt;
}

}  // namespace quorvel::platform
