#pragma once
// The layout of a RIFF/WAVE integer-PCM stream, read from its header. Reading
// it leaves the stream at the first sample byte, so a decoder (the recogniser's
// sample reader, the player) can go on from there.
#include <QIODevice>
#include <QtGlobal>

#include <cstdint>
#include <optional>
#include <stop_token>

namespace quorvel {

struct WavFormat {
    quint16 channels = 0;
    quint32 sampleRate = 0;
    quint16 bitsPerSample = 0;  // 8, 16, 24 or 32
    quint32 byteRate = 0;       // as the header states it, not checked
    qint64 dataOffset = 0;      // stream position of the first sample byte
    // Bytes of sample data. When the header leaves it open (0xFFFFFFFF) on a
    // stream of unknown length, dataSizeKnown is false and the samples run
    // to the end of the stream.
    quint32 dataSize = 0;
    bool dataSizeKnown = true;

    int BytesPerSample() const { return bitsPerSample / 8; }
    int FrameSize() const { return BytesPerSample() * channels; }
    // Whole frames in dataSize; an incomplete last frame does not count.
    std::uint64_t FrameCount() const { return dataSize / static_cast<std::uint64_t>(FrameSize()); }

    // Reads the header from the stream's current position, which must be the
    // start of the file. A sample rate other than `requiredSampleRate` (when
    // given) is refused. Throws CorruptAudio for a malformed or non-PCM file,
    // UnsupportedAudio for a layout that cannot be decoded, OperationCanceled
    // when `stop` is requested. Runs on the caller's thread.
    static WavFormat Read(QIODevice& audio, std::stop_token stop, std::optional<quint32> requiredSampleRate);
};

}  // namespace quorvel
