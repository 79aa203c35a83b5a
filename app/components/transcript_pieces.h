#pragma once
// The shown transcript cut into pieces at line breaks. The style sheet lays
// out only the pieces in sight, so a long transcript is not laid out whole
// when it appears; joined, the pieces are the text again.
#include <QString>

#include <vector>

namespace quorvel::components::pages {

struct TranscriptPiece {
    QString Text;
    // About how many lines the piece takes at the page's usual width, for
    // the style sheet's estimate of its height before it was first laid out.
    int Lines = 0;
};

// Pieces of at least `minimumLength` characters, each ending just after a
// line break and the empty lines that follow it, except the last, which
// takes the rest. No piece for an empty text.
std::vector<TranscriptPiece> CutTranscriptText(const QString& text, qsizetype minimumLength);

}  // namespace quorvel::components::pages
