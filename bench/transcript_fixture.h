#pragma once
// A long, realistic transcript for the formatter benchmarks.
#include "core/speech_engine.h"
#include "core/transcription_document.h"

#include <vector>

namespace quorvel::bench {

// About `segments` segments of 8 to 20 words over `duration`, with sentence
// ends, commas, quotes, the odd character WebVTT escapes, and pauses long
// enough to break paragraphs now and then.
TranscriptionDocumentPtr MakeTranscript(int segments, TimeSpan duration);

// The same segments as a speech engine hands them out, in its 10 ms units.
std::vector<EngineSegment> MakeEngineSegments(int segments, TimeSpan duration);

}  // namespace quorvel::bench
