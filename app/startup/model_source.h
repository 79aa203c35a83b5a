#pragma once
// Where the speech model is downloaded from, registered in the container so
// that test builds can point the start-up page at a loopback server.
#include <QUrl>

#include <chrono>

namespace quorvel::services::model {

// whisper.cpp's own multilingual small model (about 488 MB).
inline constexpr auto WhisperModelUrl = "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-small.bin";
// A download that receives no byte for this long has failed: while it waits
// for the answer's headers as while the body comes.
inline constexpr std::chrono::seconds ModelDownloadStallTimeout{30};

struct ModelSource {
    QUrl Url;
    // Bounds the wait for the answer's headers and each wait for more body.
    std::chrono::milliseconds StallTimeout = ModelDownloadStallTimeout;
};

}  // namespace quorvel::services::model
