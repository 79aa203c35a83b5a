/*
 * Turns times into display text and slider numbers, and slider text back into a number. The
 * segment texts are built from the shared field helpers alone, while the play clock picks its own
 * fields so that short audio shows no hour. Slider numbers bypass the user's locale in both
 * directions, so ParseSliderSeconds can read what FormatSliderSeconds writes.
 */
#include "app/components/playback_time.h"

#include "core/time_display.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace quorvel::components::pages {
namespace {

constexpr double SliderMinimumMaximum = 0.01;

// Space and U+0009 to U+000D only: a no-break space is not trimmed and makes the parse fail.
bool IsInvariantWhiteSpace(QChar c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

QString FormatSeconds(double seconds) {
    return QString::number(seconds, 'g', QLocale::FloatingPointShortest);
}

}  // namespace

QString FormatSegmentTime(TimeSpan time) {
    return FormatTimeFields(time);
}

QString FormatSegmentRange(const TranscriptionSegment& segment) {
    QString out;
    AppendTimeFields(out, segment.Start());
    out.append(TimeRangeSeparator);
    AppendTimeFields(out, segment.End());
    return out;
}

QString FormatPlaybackTime(TimeSpan time) {
    const auto shown = std::max(time, TimeSpan::Zero());
    QString out;
    // 3661 s shows as 1:01:01, 59.9 s as 0:59.
    if (shown >= TimeSpan(TimeSpan::TicksPerHour)) {
        AppendDigits(out, shown.Hours(), DigitFormat{1});
        out.append(TimeFieldSeparator);
        AppendDigits(out, shown.Minutes(), TimeFieldFormat);
    } else {
        AppendDigits(out, shown.Minutes(), DigitFormat{1});
    }
    out.append(TimeFieldSeparator);
    AppendDigits(out, shown.Seconds(), TimeFieldFormat);
    return out;
}

QString FormatSliderSeconds(TimeSpan time) {
    return FormatSeconds(time.TotalSeconds());
}

QString FormatSliderMaximum(TimeSpan duration) {
    return FormatSeconds(std::max(duration.TotalSeconds(), SliderMinimumMaximum));
}

std::optional<double> ParseSliderSeconds(const std::optional<QString>& value) {
    if (!value) return std::nullopt;
    QStringView text(*value);
    while (!text.isEmpty() && IsInvariantWhiteSpace(text.front())) text = text.sliced(1);
    while (!text.isEmpty() && IsInvariantWhiteSpace(text.back())) text.chop(1);
    // Anchored at both ends, so "1,5" and "12abc" are refused whole; "5." and ".5" pass, a lone
    // point does not.
    static const QRegularExpression number(QStringLiteral(R"(\A[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?\z)"));
    if (!number.match(text).hasMatch()) return std::nullopt;
    // Past the range the C locale gives infinity (refused) or, below it, zero.
    const double seconds = QLocale::c().toDouble(text);
    if (!std::isfinite(seconds)) return std::nullopt;
    return seconds;
}

}  // namespace quorvel::components::pages
