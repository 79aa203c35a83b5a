/*
 * Builds, copies, prints and hashes a stretch of text with its two times, passing the values on
 * unchecked.
 */
#include "core/transcription_segment.h"

#include <QHashFunctions>

#include <ostream>
#include <utility>

namespace quorvel {

TranscriptionSegment::TranscriptionSegment(QString text, TimeSpan start, TimeSpan end)
    : text_(std::move(text)), start_(start), end_(end) {}

TranscriptionSegment TranscriptionSegment::WithText(QString text) const {
    return TranscriptionSegment(std::move(text), start_, end_);
}

QString TranscriptionSegment::ToString() const {
    // One call fills all three markers in a single pass, so a "%2" inside the text stays as it is;
    // chained calls would replace it.
    return QStringLiteral("TranscriptionSegment { Text = %1, Start = %2, End = %3 }")
        .arg(text_, start_.ToString(), end_.ToString());
}

std::ostream& operator<<(std::ostream& out, const TranscriptionSegment& segment) {
    return out << segment.ToString().toStdString();
}

}  // namespace quorvel

std::size_t std::hash<quorvel::TranscriptionSegment>::operator()(
    const quorvel::TranscriptionSegment& segment) const noexcept {
    // Covers the three fields equality compares, so equal segments hash alike.
    return qHashMulti(0, segment.Text(), segment.Start().Ticks(), segment.End().Ticks());
}
