#pragma once
// The speech engine over whisper.cpp. The only place that calls whisper.cpp;
// its C style (owning pointers with their free functions, result codes,
// callbacks with user data) stays inside whisper_engine.cpp.
#include "core/speech_engine.h"

namespace quorvel {

class WhisperEngine final : public SpeechEngine {
public:
    // Before the first load of the process: drops whisper.cpp's and ggml's
    // log lines and loads ggml's CPU back end for this processor.
    std::unique_ptr<SpeechModel> LoadModel(const std::string& path) override;
};

}  // namespace quorvel
