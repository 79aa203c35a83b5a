#pragma once
// The workspace's time texts and the position slider's numbers. Texts use
// the fields of core/time_display.h; numbers are written and read in the
// invariant form (a point as decimal separator, no group separators),
// whatever the user's locale.
#include "core/time_span.h"
#include "core/transcription_segment.h"

#include <QString>

#include <optional>

namespace quorvel::components::pages {

// Hours (not wrapped at a day), minutes and seconds, each two digits at
// least: the formatter's text timestamp.
QString FormatSegmentTime(TimeSpan time);
// Start and end of the segment joined by TimeRangeSeparator alone.
QString FormatSegmentRange(const TranscriptionSegment& segment);
// From one hour on "h:mm:ss" with plain hours, below it "m:ss". Fractions of
// a second are dropped; a time below zero shows as zero.
QString FormatPlaybackTime(TimeSpan time);

// The time in seconds, in the shortest text that reads back as the same number.
QString FormatSliderSeconds(TimeSpan time);
// The slider's maximum: the duration in seconds, at least 0.01 so that the
// range never collapses.
QString FormatSliderMaximum(TimeSpan duration);

// The slider's value as a finite number of seconds: white space around it, a
// sign, a decimal point and an exponent are allowed; group separators, other
// text, and values beyond the range of a double give none.
std::optional<double> ParseSliderSeconds(const std::optional<QString>& value);

}  // namespace quorvel::components::pages
