#pragma once
// A long, realistic transcript for the formatter benchmarks.
#include "core/transcription_document.h"

namespace quorvel::bench {

// About `segments` segments of 8 to 20 words over `duration`, with sentence
// ends, commas, quotes, the odd character WebVTT escapes, and pauses long
// enough to break paragraphs now and then.
TranscriptionDocumentPtr MakeTranscript(int segments, TimeSpan duration);

}  // namespace quorvel::bench
