#include "app/components/transcript_pieces.h"

namespace quorvel::components::pages {
namespace {

// Characters of a line at the transcript panel's usual width.
constexpr qsizetype LineLength = 100;

int EstimateLines(QStringView piece) {
    if (piece.endsWith(u'\n')) piece.chop(1);
    qsizetype lines = 0;
    for (const auto line : piece.tokenize(u'\n')) lines += 1 + line.size() / LineLength;
    return static_cast<int>(lines);
}

}  // namespace

std::vector<TranscriptPiece> CutTranscriptText(const QString& text, qsizetype minimumLength) {
    std::vector<TranscriptPiece> pieces;
    qsizetype start = 0;
    while (start < text.size()) {
        const auto lineBreak = text.indexOf(u'\n', start + std::max<qsizetype>(minimumLength, 1) - 1);
        auto end = lineBreak < 0 ? text.size() : lineBreak + 1;
        // The empty lines between paragraphs stay with the paragraph before.
        while (end < text.size() && text[end] == u'\n') ++end;
        const auto piece = QStringView(text).sliced(start, end - start);
        pieces.push_back({piece.toString(), EstimateLines(piece)});
        start = end;
    }
    return pieces;
}

}  // namespace quorvel::components::pages
