#pragma once
// Turns a 16 kHz integer-PCM WAV stream into the one-channel float samples
// whisper.cpp takes: each frame's channels averaged, scaled into [-1, 1].
#include "core/wav_format.h"

#include <QCoroTask>
#include <QIODevice>

#include <stop_token>
#include <vector>

namespace quorvel {

class WavSampleReader {
public:
    static constexpr quint32 SampleRate = 16'000;

    // Reads header and samples from the stream's current position (the start
    // of the file), forward only; the stream is not closed. Throws
    // CorruptAudio, UnsupportedAudio (also for audio longer than whisper.cpp's
    // int sample count) and OperationCanceled. Blocking, on the caller's thread.
    static std::vector<float> ReadSamples(QIODevice& audio, std::stop_token stop);

    // ReadSamples on the thread pool. The caller's thread needs an event loop
    // to resume on, and `audio` must stay alive until the task completes.
    static QCoro::Task<std::vector<float>> ReadSamplesAsync(QIODevice& audio, std::stop_token stop);

    // Decodes the samples of `format` from the stream, which stands at its
    // first sample byte (where WavFormat::Read left it).
    static std::vector<float> DecodeSamples(QIODevice& audio, const WavFormat& format, std::stop_token stop);
};

}  // namespace quorvel
