#pragma once
// The Retry-After header of an answer: an HTTP date or a delay in seconds.
#include <QByteArray>
#include <QDateTime>
#include <QList>

#include <cstdint>
#include <optional>

namespace quorvel::update {

struct RetryCondition {
    std::optional<QDateTime> Date;
    // Whole seconds; saturates at the largest 64-bit value.
    std::optional<std::int64_t> DelaySeconds;
};

// From every value the answer gave for the header; none when there is none,
// more than one, or one that is neither form.
std::optional<RetryCondition> ParseRetryAfter(const QList<QByteArray>& values);

}  // namespace quorvel::update
