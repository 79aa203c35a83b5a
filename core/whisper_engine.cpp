#include "core/whisper_engine.h"

#include "core/speech_errors.h"
#include "core/whisper_parameters.h"

#include <ggml-backend.h>
#include <whisper.h>

#include <filesystem>
#include <mutex>

namespace quorvel {

namespace {

struct ContextDeleter {
    void operator()(whisper_context* context) const { whisper_free(context); }
};
struct StateDeleter {
    void operator()(whisper_state* state) const { whisper_free_state(state); }
};
using ContextPtr = std::unique_ptr<whisper_context, ContextDeleter>;
using StatePtr = std::unique_ptr<whisper_state, StateDeleter>;

void DropLogLine(ggml_log_level, const char*, void*) {}

// ggml looks for its CPU variant modules in the build tree first, then beside
// the program. An installed program has its own beside it, built with its
// own ggml: those are the ones it must load, whatever the build tree holds.
void LoadCpuBackend() {
    std::error_code error;
    const auto folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().filename().string().starts_with("libggml-cpu")) {
            ggml_backend_load_all_from_path(folder.c_str());
            return;
        }
    }
    ggml_backend_load_all();
}

class WhisperDecodingState final : public DecodingState {
public:
    explicit WhisperDecodingState(whisper_state* state) : state_(state) {}

    int SegmentCount() const override { return whisper_full_n_segments_from_state(state_); }

    EngineSegment Segment(int index) const override {
        const char* text = whisper_full_get_segment_text_from_state(state_, index);
        return {text ? text : "", whisper_full_get_segment_t0_from_state(state_, index),
                whisper_full_get_segment_t1_from_state(state_, index)};
    }

private:
    whisper_state* state_;
};

class WhisperRecognition final : public PreparedRecognition {
public:
    WhisperRecognition(whisper_context* context, const RecognitionSettings& settings,
                       RecognitionCallbacks& callbacks)
        : context_(context), language_(settings.language), prompt_(settings.initialPrompt),
          callbacks_(callbacks) {
        // The block points into language_ and prompt_, which live as long as it.
        params_ = WhisperRecognitionParameters(WhisperGreedyDefaults(), settings.threadCount, language_.c_str(),
                                               prompt_ ? prompt_->c_str() : nullptr,
                                               {&OnNewSegment, &OnEncoderBegin, &OnAbort, this});
    }

    int Run(std::span<const float> samples) override {
        // Language detection fails on audio without a single frame; there is
        // nothing to recognise in it anyway.
        if (samples.empty()) return 0;
        StatePtr state(whisper_init_state(context_));
        if (!state) throw RecognitionError::NoDecodingState();
        return whisper_full_with_state(context_, state.get(), params_, samples.data(),
                                       static_cast<int>(samples.size()));
    }

private:
    static void OnNewSegment(whisper_context*, whisper_state* state, int, void* userData) {
        WhisperDecodingState view(state);
        static_cast<WhisperRecognition*>(userData)->callbacks_.OnNewSegments(view);
    }
    static bool OnEncoderBegin(whisper_context*, whisper_state*, void* userData) {
        return static_cast<WhisperRecognition*>(userData)->callbacks_.OnEncoderBegin();
    }
    static bool OnAbort(void* userData) { return static_cast<WhisperRecognition*>(userData)->callbacks_.ShouldAbort(); }

    whisper_context* context_;
    const std::string language_;
    const std::optional<std::string> prompt_;
    RecognitionCallbacks& callbacks_;
    whisper_full_params params_;
};

class WhisperModel final : public SpeechModel {
public:
    explicit WhisperModel(ContextPtr context) : context_(std::move(context)) {}

    std::unique_ptr<PreparedRecognition> Prepare(const RecognitionSettings& settings,
                                                 RecognitionCallbacks& callbacks) override {
        return std::make_unique<WhisperRecognition>(context_.get(), settings, callbacks);
    }

private:
    ContextPtr context_;
};

}  // namespace

std::unique_ptr<SpeechModel> WhisperEngine::LoadModel(const std::string& path) {
    static std::once_flag setUp;
    std::call_once(setUp, [] {
        whisper_log_set(&DropLogLine, nullptr);
        // ggml's CPU back end is built once per processor family; this loads
        // the best one for the running processor.
        LoadCpuBackend();
    });
    ContextPtr context(whisper_init_from_file_with_params_no_state(path.c_str(), WhisperContextParameters()));
    if (!context) return nullptr;
    return std::make_unique<WhisperModel>(std::move(context));
}

}  // namespace quorvel
