#pragma once
// How times are shown, chosen once for the whole application: the formatter's
// timestamps and the workspace's segment and player times all use these.
#include "core/time_span.h"

#include <QString>
#include <QStringView>

#include <cstdint>

namespace quorvel {

// A decimal number written with at least `digits` digits, zero-padded.
struct DigitFormat {
    int digits;
};

inline constexpr DigitFormat TimeFieldFormat{2};
inline constexpr QChar TimeFieldSeparator = u':';
inline constexpr QStringView TimeRangeSeparator = u" - ";

void AppendDigits(QString& out, std::int64_t value, DigitFormat format);

// Whole hours (not wrapped at a day), minutes and seconds of `time`, each in
// TimeFieldFormat, joined by TimeFieldSeparator; the part below a second is
// dropped and a time below zero is shown as zero.
void AppendTimeFields(QString& out, TimeSpan time);
QString FormatTimeFields(TimeSpan time);

}  // namespace quorvel
