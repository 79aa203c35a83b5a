#pragma once
// The parameter blocks the service hands whisper.cpp, built by pure functions
// so that every value can be checked without running a model.
#include <whisper.h>

namespace quorvel {

// Every field set here, none left to the library: recent whisper.cpp turns
// flash attention on by default.
whisper_context_params WhisperContextParameters();

// The three callbacks of a run and the user data that leads them back to it.
struct WhisperCallbacks {
    whisper_new_segment_callback newSegment = nullptr;
    whisper_encoder_begin_callback encoderBegin = nullptr;
    ggml_abort_callback abort = nullptr;
    void* userData = nullptr;
};

// whisper.cpp's greedy defaults, copied out of the block it allocates.
whisper_full_params WhisperGreedyDefaults();

// `defaults` with the greedy strategy, the thread count, progress printing
// off, the language, the initial prompt (null for none) and the callbacks set;
// everything else stays as given. The block points at `language` and
// `initialPrompt`, which must outlive it.
whisper_full_params WhisperRecognitionParameters(whisper_full_params defaults, int threadCount,
                                                 const char* language, const char* initialPrompt,
                                                 const WhisperCallbacks& callbacks);

}  // namespace quorvel
