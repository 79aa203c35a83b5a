/*
 * Keeps row texts by index. The accessors go through At, which grows the list on demand and fills
 * id and label; Range alone depends on the segment.
 */
#include "app/components/segment_row_texts.h"

#include "app/components/playback_time.h"
#include "app/components/transcribe_texts.h"

namespace quorvel::components::pages {

// The index must not be negative. Growing can move the rows, so a returned reference may dangle
// after a higher index is asked for.
SegmentRowTexts::Row& SegmentRowTexts::At(int index) {
    const auto size = static_cast<std::size_t>(index) + 1;
    if (rows_.size() < size) rows_.resize(size);
    auto& row = rows_[static_cast<std::size_t>(index)];
    if (row.Id.isEmpty()) {
        row.Id = QString::fromUtf8(texts::SegmentRowIdPrefix) + QString::number(index);
        row.Label = QString::fromUtf8(texts::SegmentTextLabelPrefix) + QString::number(index + 1);
    }
    return row;
}

const QString& SegmentRowTexts::Id(int index) {
    return At(index).Id;
}

const QString& SegmentRowTexts::Label(int index) {
    return At(index).Label;
}

const QString& SegmentRowTexts::Range(int index, const TranscriptionSegment& segment) {
    auto& row = At(index);
    // The flag forces the first build even when the segment's times equal a new row's defaults.
    if (!row.HasRange || row.Start != segment.Start() || row.End != segment.End()) {
        row.Range = FormatSegmentRange(segment);
        row.Start = segment.Start();
        row.End = segment.End();
        row.HasRange = true;
    }
    return row.Range;
}

}  // namespace quorvel::components::pages
