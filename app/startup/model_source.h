#pragma once
// Where the speech model is downloaded from, registered in the container so
// that test builds can point the start-up page at a loopback server.
#include <QString>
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
    // Bounds the wait for the answer's headers and each wait for more body;
    // also how long a window waiting for another's download lets it go
    // without growing before it says that download has stalled.
    std::chrono::milliseconds StallTimeout = ModelDownloadStallTimeout;
    // A PEM file of certificate authorities trusted instead of the system's,
    // when not empty: for a test's own TLS server.
    QString CertificateAuthorities;
};

}  // namespace quorvel::services::model
