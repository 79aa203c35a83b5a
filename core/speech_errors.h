#pragma once
// Error kinds of speech recognition, beside the audio errors of the WAV reader
// and the shared InvalidOperation (model not ready) and OperationCanceled.
#include <optional>
#include <stdexcept>
#include <string>

namespace quorvel {

// whisper.cpp rejected the model file at `path`; the message names it.
class ModelLoadError : public std::runtime_error {
public:
    explicit ModelLoadError(const std::string& path);
};

// Recognition failed inside whisper.cpp. Code() is whisper.cpp's result code,
// absent when no decoding state could be made at all.
class RecognitionError : public std::runtime_error {
public:
    explicit RecognitionError(int code);
    static RecognitionError NoDecodingState();

    std::optional<int> Code() const { return code_; }

private:
    RecognitionError(std::string message, std::optional<int> code);
    std::optional<int> code_;
};

// The fixed message of a result code of whisper_full_with_state.
std::string RecognitionErrorMessage(int code);

}  // namespace quorvel
