#pragma once
// The rules that tie the transcript's segments to the play position: which
// segments are under the play head, which one the editor follows, when play
// starts over, and where a slider value seeks to. Pure functions.
#include "core/time_span.h"
#include "core/transcription_document.h"

#include <optional>

namespace quorvel::components::pages {

// Within a play position of the end, play starts over from the beginning.
inline constexpr TimeSpan RewindMargin = TimeSpan(50 * TimeSpan::TicksPerMillisecond);

// Start inclusive, end exclusive: a segment whose end is not after its start
// contains no position.
bool SegmentContains(const TranscriptionSegment& segment, TimeSpan position);

// The first segment, in document order, that contains the position; none
// without a document or when no segment does.
std::optional<int> FindSegmentAt(const TranscriptionDocument* document, TimeSpan position);

// Whether play should seek to the start first: the stored position lies at
// most RewindMargin before the end of audio that has a length.
bool ShouldRewindBeforePlay(TimeSpan position, TimeSpan duration);

// A slider value in seconds held to the audio, from zero to its duration.
TimeSpan SeekTarget(double seconds, TimeSpan duration);

}  // namespace quorvel::components::pages
