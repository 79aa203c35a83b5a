#pragma once
// How much of the audio a running transcription has processed. A value,
// stored without checks: Processed may be negative or beyond Total, and Total
// may be zero or negative.
#include "core/time_span.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <tuple>

namespace quorvel {

class TranscriptionProgress final {
public:
    constexpr TranscriptionProgress(TimeSpan processed, TimeSpan total) : processed_(processed), total_(total) {}

    constexpr TimeSpan Processed() const { return processed_; }
    constexpr TimeSpan Total() const { return total_; }
    // Whole percent, 0 to 100, halves rounded to even; 0 when Total is not
    // positive.
    int Percent() const;

    bool operator==(const TranscriptionProgress&) const = default;

    QString ToString() const;

    // Deconstruction: auto [processed, total] = progress;
    template <std::size_t I>
    TimeSpan get() const {
        if constexpr (I == 0) return processed_;
        else return total_;
    }

private:
    TimeSpan processed_;
    TimeSpan total_;
};

std::ostream& operator<<(std::ostream& out, const TranscriptionProgress& progress);

}  // namespace quorvel

template <>
struct std::tuple_size<quorvel::TranscriptionProgress> : std::integral_constant<std::size_t, 2> {};
template <std::size_t I>
struct std::tuple_element<I, quorvel::TranscriptionProgress> { using type = quorvel::TimeSpan; };

template <>
struct std::hash<quorvel::TranscriptionProgress> {
    std::size_t operator()(const quorvel::TranscriptionProgress& progress) const noexcept;
};
