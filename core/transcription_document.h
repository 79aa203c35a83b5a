#pragma once
// An immutable transcript: an ordered list of segments, copied in on
// construction and never changed. Documents have identity, not value
// equality, so they are handled through TranscriptionDocumentPtr; an edit
// makes a new document. Shared between threads freely.
#include "core/transcription_segment.h"

#include <memory>
#include <span>
#include <vector>

namespace quorvel {

class TranscriptionDocument;
using TranscriptionDocumentPtr = std::shared_ptr<const TranscriptionDocument>;

class TranscriptionDocument final {
public:
    // Takes its own copy: later changes to the caller's list do not reach it.
    explicit TranscriptionDocument(std::vector<TranscriptionSegment> segments);

    TranscriptionDocument(const TranscriptionDocument&) = delete;
    TranscriptionDocument& operator=(const TranscriptionDocument&) = delete;

    std::span<const TranscriptionSegment> Segments() const { return segments_; }

    // A new document whose segment at `index` carries `text` exactly as given;
    // std::out_of_range naming the index when there is no such segment.
    TranscriptionDocumentPtr WithSegmentText(int index, QString text) const;

private:
    const std::vector<TranscriptionSegment> segments_;
};

}  // namespace quorvel
