/*
 * Places a play position among the segments and turns slider values into positions, from the
 * arguments alone.
 */
#include "app/components/playback_rules.h"

namespace quorvel::components::pages {

bool SegmentContains(const TranscriptionSegment& segment, TimeSpan position) {
    // For touching segments 0-2 s and 2-4 s, position 2 s belongs to the second only.
    return segment.Start() <= position && position < segment.End();
}

std::optional<int> FindSegmentAt(const TranscriptionDocument* document, TimeSpan position) {
    if (!document) return std::nullopt;
    const auto segments = document->Segments();
    // Where segments overlap, the lowest index wins.
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (SegmentContains(segments[i], position)) return static_cast<int>(i);
    }
    return std::nullopt;
}

bool ShouldRewindBeforePlay(TimeSpan position, TimeSpan duration) {
    // With 10 s of audio, 9.95 s rewinds and 9.94 s does not.
    return duration > TimeSpan::Zero() && position >= duration.SaturatingSubtract(RewindMargin);
}

TimeSpan SeekTarget(double seconds, TimeSpan duration) {
    if (seconds <= 0) return TimeSpan::Zero();
    // Compared in seconds, then the duration itself, so the end is exact.
    if (seconds >= duration.TotalSeconds()) return duration;
    return TimeSpan::FromSeconds(seconds);
}

}  // namespace quorvel::components::pages
