#include "core/wav_pcm_stream.h"

#include "core/pcm_audio_format.h"

#include <algorithm>

namespace quorvel {
namespace {

// Qt has no 24-bit sample format: such samples go out as 32-bit.
int OutputBytesPerSample(const WavFormat& format) {
    return format.bitsPerSample == 24 ? 4 : format.BytesPerSample();
}

}  // namespace

WavPcmStream::WavPcmStream(QIODevice& file, const WavFormat& format, quint64 frameCount, quint64 startFrame)
    : file_(file), format_(format), frameCount_(frameCount), nextFrame_(std::min(startFrame, frameCount)) {
    // A file that cannot be positioned plays as already ended.
    if (!file_.seek(format_.dataOffset + static_cast<qint64>(nextFrame_) * format_.FrameSize()))
        nextFrame_ = frameCount_;
    open(QIODevice::ReadOnly);
}

QAudioFormat WavPcmStream::OutputFormat(const WavFormat& format) {
    QAudioFormat output;
    output.setSampleRate(static_cast<int>(format.sampleRate));
    output.setChannelCount(format.channels);
    output.setSampleFormat(*IntegerSampleFormat(OutputBytesPerSample(format) * 8));
    return output;
}

int WavPcmStream::OutputFrameSize() const {
    return OutputBytesPerSample(format_) * format_.channels;
}

qint64 WavPcmStream::bytesAvailable() const {
    return static_cast<qint64>(frameCount_ - nextFrame_) * OutputFrameSize() + QIODevice::bytesAvailable();
}

bool WavPcmStream::atEnd() const {
    return nextFrame_ >= frameCount_ && QIODevice::bytesAvailable() == 0;
}

qint64 WavPcmStream::readData(char* data, qint64 maxSize) {
    const quint64 frames = std::min<quint64>(maxSize / OutputFrameSize(), frameCount_ - nextFrame_);
    if (frames == 0) return 0;
    const qint64 inputSize = static_cast<qint64>(frames) * format_.FrameSize();
    const bool widen = format_.bitsPerSample == 24;
    char* target = widen ? nullptr : data;
    if (widen) {
        buffer_.resize(inputSize);
        target = buffer_.data();
    }
    const qint64 got = file_.read(target, inputSize);
    // The file lost its tail since it was opened: what is there is all there is.
    if (got < inputSize) frameCount_ = nextFrame_ + std::max<qint64>(got, 0) / format_.FrameSize();
    const quint64 whole = std::max<qint64>(got, 0) / format_.FrameSize();
    nextFrame_ += whole;
    const qint64 samples = static_cast<qint64>(whole) * format_.channels;
    if (widen) {
        // Little-endian 24-bit b0 b1 b2 becomes 32-bit 0 b0 b1 b2: the same
        // value scaled by 256, so the sign and loudness carry over.
        for (qint64 i = 0; i < samples; ++i) {
            data[i * 4] = 0;
            std::copy_n(buffer_.constData() + i * 3, 3, data + i * 4 + 1);
        }
    }
    return samples * OutputBytesPerSample(format_);
}

}  // namespace quorvel
