#include "bench/transcript_fixture.h"

#include <QStringList>

#include <random>

namespace quorvel::bench {

TranscriptionDocumentPtr MakeTranscript(int segments, TimeSpan duration) {
    static const QStringList words{"the",    "audio",  "transcript", "segment",  "speaker", "we",      "said",
                                   "really", "quite",  "meeting",    "project",  "budget",  "because", "and",
                                   "R&D",    "<noise>", "timeline",  "\"quoted\"", "it's",  "approximately"};
    static const QStringList endings{".", "?", "!", ",", "", ".\u201D"};
    std::mt19937 random(42);
    std::uniform_int_distribution<int> wordCount(8, 20), word(0, static_cast<int>(words.size()) - 1),
        ending(0, static_cast<int>(endings.size()) - 1), pauseChance(0, 9);

    const auto slot = duration.Ticks() / segments;
    std::vector<TranscriptionSegment> out;
    out.reserve(segments);
    for (int i = 0; i < segments; ++i) {
        QStringList text;
        for (int w = wordCount(random); w > 0; --w) text << words[word(random)];
        const auto start = TimeSpan(slot * i);
        // One segment in ten ends early, leaving a pause before the next.
        const auto end = TimeSpan(start.Ticks() + (pauseChance(random) == 0 ? slot / 3 : slot));
        out.emplace_back(QStringLiteral(" ") + text.join(u' ') + endings[ending(random)], start, end);
    }
    return std::make_shared<const TranscriptionDocument>(std::move(out));
}

std::vector<EngineSegment> MakeEngineSegments(int segments, TimeSpan duration) {
    constexpr auto unit = 10 * TimeSpan::TicksPerMillisecond;
    const auto transcript = MakeTranscript(segments, duration);
    std::vector<EngineSegment> out;
    for (const auto& segment : transcript->Segments())
        out.push_back({segment.Text().toStdString(), segment.Start().Ticks() / unit, segment.End().Ticks() / unit});
    return out;
}

}  // namespace quorvel::bench
