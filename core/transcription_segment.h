#pragma once
// One recognised stretch of speech. Immutable and compared by value; nothing
// is validated (the text may be blank, End may precede Start). Shared between
// threads freely.
#include "core/time_span.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <tuple>

namespace quorvel {

class TranscriptionSegment final {
public:
    TranscriptionSegment(QString text, TimeSpan start, TimeSpan end);

    const QString& Text() const { return text_; }
    TimeSpan Start() const { return start_; }
    TimeSpan End() const { return end_; }

    // The with-copy: the same times with another text.
    TranscriptionSegment WithText(QString text) const;

    // Text is compared ordinally, times on their ticks.
    bool operator==(const TranscriptionSegment&) const = default;

    QString ToString() const;

    // Deconstruction: auto [text, start, end] = segment;
    template <std::size_t I>
    decltype(auto) get() const {
        if constexpr (I == 0) return Text();
        else if constexpr (I == 1) return Start();
        else return End();
    }

private:
    QString text_;
    TimeSpan start_;
    TimeSpan end_;
};

std::ostream& operator<<(std::ostream& out, const TranscriptionSegment& segment);

}  // namespace quorvel

template <>
struct std::tuple_size<quorvel::TranscriptionSegment> : std::integral_constant<std::size_t, 3> {};
template <>
struct std::tuple_element<0, quorvel::TranscriptionSegment> { using type = const QString&; };
template <>
struct std::tuple_element<1, quorvel::TranscriptionSegment> { using type = quorvel::TimeSpan; };
template <>
struct std::tuple_element<2, quorvel::TranscriptionSegment> { using type = quorvel::TimeSpan; };

template <>
struct std::hash<quorvel::TranscriptionSegment> {
    std::size_t operator()(const quorvel::TranscriptionSegment& segment) const noexcept;
};
