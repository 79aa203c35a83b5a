#include "core/whisper_parameters.h"

namespace quorvel {

namespace {
constexpr size_t DtwWorkingMemoryBytes = 128 * 1024 * 1024;
}

whisper_context_params WhisperContextParameters() {
    whisper_context_params params{};
    // Requested although this ggml has no GPU back end: the CPU runs instead.
    params.use_gpu = true;
    params.flash_attn = false;
    params.gpu_device = 0;
    params.dtw_token_timestamps = false;
    params.dtw_aheads_preset = WHISPER_AHEADS_NONE;
    params.dtw_n_top = -1;
    params.dtw_aheads = {0, nullptr};
    params.dtw_mem_size = DtwWorkingMemoryBytes;
    return params;
}

whisper_full_params WhisperGreedyDefaults() {
    whisper_full_params* block = whisper_full_default_params_by_ref(WHISPER_SAMPLING_GREEDY);
    whisper_full_params copy = *block;
    whisper_free_params(block);
    return copy;
}

whisper_full_params WhisperRecognitionParameters(whisper_full_params defaults, int threadCount,
                                                 const char* language, const char* initialPrompt,
                                                 const WhisperCallbacks& callbacks) {
    whisper_full_params params = defaults;
    params.strategy = WHISPER_SAMPLING_GREEDY;
    params.n_threads = threadCount;
    params.print_progress = false;
    params.language = language;
    params.initial_prompt = initialPrompt;
    params.new_segment_callback = callbacks.newSegment;
    params.new_segment_callback_user_data = callbacks.userData;
    params.encoder_begin_callback = callbacks.encoderBegin;
    params.encoder_begin_callback_user_data = callbacks.userData;
    params.abort_callback = callbacks.abort;
    params.abort_callback_user_data = callbacks.userData;
    return params;
}

}  // namespace quorvel
