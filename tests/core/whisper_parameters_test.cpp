// The parameter blocks handed to whisper.cpp, checked field by field against
// the values the service relies on, with the linked library's real defaults.
#include "core/whisper_parameters.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

// The token timing by DTW is off, so its preset, heads and count are checked for their unset
// values. The memory size is 128 * 1024 * 1024 bytes, or 128 MiB.
TEST(WhisperParametersTest, ContextParametersSetEveryField) {
    const whisper_context_params params = WhisperContextParameters();
    EXPECT_TRUE(params.use_gpu);
    EXPECT_FALSE(params.flash_attn);
    EXPECT_EQ(params.gpu_device, 0);
    EXPECT_FALSE(params.dtw_token_timestamps);
    EXPECT_EQ(params.dtw_aheads_preset, WHISPER_AHEADS_NONE);
    EXPECT_EQ(params.dtw_n_top, -1);
    EXPECT_EQ(params.dtw_aheads.n_heads, 0u);
    EXPECT_EQ(params.dtw_aheads.heads, nullptr);
    EXPECT_EQ(params.dtw_mem_size, 134'217'728u);
}

// These three are not called here; only their addresses are compared. Their signatures must match
// whisper.cpp's callback types for the block below to compile.
void OnNewSegment(whisper_context*, whisper_state*, int, void*) {}
bool OnEncoderBegin(whisper_context*, whisper_state*, void*) { return true; }
bool OnAbort(void*) { return false; }

TEST(WhisperParametersTest, RecognitionParametersAreTheGreedyDefaultsWithTheRunsOwnValues) {
    const std::string language = "en";
    const std::string prompt = "Ada Lovelace";
    // Only its address matters, as a recognisable user data pointer.
    int runMarker = 0;
    const whisper_full_params p = WhisperRecognitionParameters(
        WhisperGreedyDefaults(), 3, language.c_str(), prompt.c_str(), {&OnNewSegment, &OnEncoderBegin, &OnAbort, &runMarker});

    // Set by the service.
    EXPECT_EQ(p.strategy, WHISPER_SAMPLING_GREEDY);
    EXPECT_EQ(p.n_threads, 3);
    EXPECT_FALSE(p.print_progress);
    // Compares the pointers, not the text: the block refers to the caller's strings without
    // copying them, so they must outlive its use. The same holds for the prompt.
    EXPECT_EQ(p.language, language.c_str());
    EXPECT_EQ(p.initial_prompt, prompt.c_str());
    EXPECT_EQ(p.new_segment_callback, &OnNewSegment);
    EXPECT_EQ(p.encoder_begin_callback, &OnEncoderBegin);
    EXPECT_EQ(p.abort_callback, &OnAbort);
    // One pointer serves the three callbacks, each through a field of its own; one left unset
    // would hand its callback a null.
    EXPECT_EQ(p.new_segment_callback_user_data, &runMarker);
    EXPECT_EQ(p.encoder_begin_callback_user_data, &runMarker);
    EXPECT_EQ(p.abort_callback_user_data, &runMarker);

    // The library's defaults that the service relies on.
    EXPECT_EQ(p.n_max_text_ctx, 16384);
    // Offset and duration of 0 mean the whole audio is processed.
    EXPECT_EQ(p.offset_ms, 0);
    EXPECT_EQ(p.duration_ms, 0);
    EXPECT_FALSE(p.translate);
    EXPECT_TRUE(p.no_context);
    // Segment times depend on this and the next flag: the service turns them into the transcript's
    // times and its progress.
    EXPECT_FALSE(p.no_timestamps);
    EXPECT_FALSE(p.single_segment);
    EXPECT_FALSE(p.print_special);
    EXPECT_FALSE(p.print_realtime);
    EXPECT_TRUE(p.print_timestamps);
    EXPECT_FALSE(p.token_timestamps);
    EXPECT_FLOAT_EQ(p.thold_pt, 0.01f);
    EXPECT_FLOAT_EQ(p.thold_ptsum, 0.01f);
    EXPECT_EQ(p.max_len, 0);
    EXPECT_FALSE(p.split_on_word);
    EXPECT_EQ(p.max_tokens, 0);
    EXPECT_FALSE(p.debug_mode);
    EXPECT_EQ(p.audio_ctx, 0);
    EXPECT_FALSE(p.tdrz_enable);
    EXPECT_EQ(p.suppress_regex, nullptr);
    EXPECT_FALSE(p.carry_initial_prompt);
    EXPECT_EQ(p.prompt_tokens, nullptr);
    EXPECT_EQ(p.prompt_n_tokens, 0);
    // Setting this would end the run after the detection. The service's language "auto" detects
    // and then transcribes.
    EXPECT_FALSE(p.detect_language);
    EXPECT_TRUE(p.suppress_blank);
    EXPECT_FALSE(p.suppress_nst);
    EXPECT_FLOAT_EQ(p.temperature, 0.0f);
    EXPECT_FLOAT_EQ(p.max_initial_ts, 1.0f);
    EXPECT_FLOAT_EQ(p.length_penalty, -1.0f);
    // Decoding starts at temperature 0 and, when a result misses the thresholds below, is tried
    // again in steps of 0.2 up to 1.0.
    EXPECT_FLOAT_EQ(p.temperature_inc, 0.2f);
    EXPECT_FLOAT_EQ(p.entropy_thold, 2.4f);
    EXPECT_FLOAT_EQ(p.logprob_thold, -1.0f);
    EXPECT_FLOAT_EQ(p.no_speech_thold, 0.6f);
    EXPECT_EQ(p.greedy.best_of, 5);
    // Beam search stays unset, matching the greedy strategy checked above.
    EXPECT_EQ(p.beam_search.beam_size, -1);
    EXPECT_FLOAT_EQ(p.beam_search.patience, -1.0f);
    EXPECT_EQ(p.progress_callback, nullptr);
    EXPECT_EQ(p.logits_filter_callback, nullptr);
    EXPECT_EQ(p.grammar_rules, nullptr);
    EXPECT_EQ(p.n_grammar_rules, 0u);
    EXPECT_FLOAT_EQ(p.grammar_penalty, 100.0f);
    EXPECT_FALSE(p.vad);
    EXPECT_EQ(p.vad_model_path, nullptr);
}

// A null prompt must stay null instead of becoming an empty string. The empty callback block also
// has to be accepted.
TEST(WhisperParametersTest, NoPromptLeavesTheInitialPromptUnset) {
    const whisper_full_params p = WhisperRecognitionParameters(WhisperGreedyDefaults(), 1, "en", nullptr, {});
    EXPECT_EQ(p.initial_prompt, nullptr);
}

}  // namespace
}  // namespace quorvel
