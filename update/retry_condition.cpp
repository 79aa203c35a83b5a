/*
 * Reads a Retry-After value as seconds when it consists of digits, otherwise as an HTTP date, and
 * fills just the matching field.
 */
#include "update/retry_condition.h"

#include "update/http_date.h"

#include <limits>

namespace quorvel::update {

std::optional<RetryCondition> ParseRetryAfter(const QList<QByteArray>& values) {
    if (values.size() != 1) return std::nullopt;
    const QByteArray value = values.first().trimmed();
    if (value.isEmpty()) return std::nullopt;

    if (std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
        std::int64_t seconds = 0;
        for (const char digit : value) {
            const int d = digit - '0';
            // Tests before multiplying, so the sum cannot overflow. Once at max, seconds exceeds
            // the bound for each further digit and stays there.
            seconds = seconds > (max - d) / 10 ? max : seconds * 10 + d;
        }
        return RetryCondition{std::nullopt, seconds};
    }
    if (auto date = ParseHttpDate(value)) return RetryCondition{std::move(date), std::nullopt};
    return std::nullopt;
}

}  // namespace quorvel::update
