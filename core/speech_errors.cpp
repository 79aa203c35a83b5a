/*
 * Builds the messages for a model that does not load and a recognition that fails. RecognitionRun
 * throws RecognitionError for a result code other than 0; the code picks its wording from a table
 * and is also kept in the exception.
 */
#include "core/speech_errors.h"

#include <array>

namespace quorvel {

namespace {

// Indexed by -code - 1; what whisper_full_with_state was doing when it gave up.
constexpr std::array<const char*, 9> KnownFailures = {
    "voice activity detection did not complete",
    "the audio could not be turned into a spectrogram",
    "the spoken language could not be detected",
    "too many decoders were requested",
    "the audio context is larger than the model allows",
    "the audio encoder did not complete",
    "there was not enough memory for the decoder's cache",
    "the decoder could not read its prompt",
    "the decoder did not complete",
};

}  // namespace

ModelLoadError::ModelLoadError(const std::string& path)
    : std::runtime_error("The speech model file " + path +
                         " could not be loaded; it may be damaged or of another kind. Quit Quorvel and start it "
                         "again to have it replaced.") {}

RecognitionError::RecognitionError(int code) : RecognitionError(RecognitionErrorMessage(code), code) {}

RecognitionError::RecognitionError(std::string message, std::optional<int> code)
    : std::runtime_error(std::move(message)), code_(code) {}

// Here there is no result code to report, so code_ stays empty.
RecognitionError RecognitionError::NoDecodingState() {
    return RecognitionError("Speech recognition could not start: whisper.cpp could not make its decoding state.",
                            std::nullopt);
}

std::string RecognitionErrorMessage(int code) {
    // Only -1 to -9 have an entry: -1 reads index 0, -3 index 2 and -9 index 8. Others, such as
    // -10 or 5, get the general sentence below, which keeps the index within the table.
    if (code >= -static_cast<int>(KnownFailures.size()) && code <= -1)
        return std::string("Speech recognition failed: ") + KnownFailures[-code - 1] + " (whisper.cpp code " +
               std::to_string(code) + ").";
    return "Speech recognition failed with whisper.cpp code " + std::to_string(code) + ".";
}

}  // namespace quorvel
