/*
 * Holds a transcript's segments and makes edited copies of it, so a holder of the old document
 * keeps seeing the old text.
 */
#include "core/transcription_document.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace quorvel {

TranscriptionDocument::TranscriptionDocument(std::vector<TranscriptionSegment> segments)
    : segments_(std::move(segments)) {}

TranscriptionDocumentPtr TranscriptionDocument::WithSegmentText(int index, QString text) const {
    if (index < 0 || static_cast<std::size_t>(index) >= segments_.size())
        throw std::out_of_range("index " + std::to_string(index) + " is outside the " +
                                std::to_string(segments_.size()) + " segments");
    // Copies the whole list, so one edit costs time in proportion to the number of segments.
    std::vector<TranscriptionSegment> edited(segments_);
    edited[static_cast<std::size_t>(index)] = segments_[static_cast<std::size_t>(index)].WithText(std::move(text));
    return std::make_shared<const TranscriptionDocument>(std::move(edited));
}

}  // namespace quorvel
