#pragma once
// The texts of the segment editor's rows that do not change from one render
// to the next: element ids, accessible labels and time ranges. Made once and
// handed out again, so every render of a long transcript shares them with
// the previous one (the diff then compares them by pointer) instead of
// building thousands of strings per 200 ms tick. Main thread only.
#include "core/transcription_segment.h"

#include <QString>

#include <vector>

namespace quorvel::components::pages {

class SegmentRowTexts {
public:
    // `SegmentRowIdPrefix` and the index.
    const QString& Id(int index);
    // The accessible label's prefix and the index counted from 1.
    const QString& Label(int index);
    // FormatSegmentRange of the segment, made again only when its times changed.
    const QString& Range(int index, const TranscriptionSegment& segment);

private:
    struct Row {
        QString Id;
        QString Label;
        QString Range;
        TimeSpan Start;
        TimeSpan End;
        bool HasRange = false;
    };
    Row& At(int index);

    std::vector<Row> rows_;
};

}  // namespace quorvel::components::pages
