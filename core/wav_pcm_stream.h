#pragma once
// The sample bytes of a WAV file as an audio output reads them: from a given
// frame to the last whole frame, in a layout Qt Multimedia plays (24-bit
// samples widened to 32 bits, everything else as stored). Reads the file
// sequentially from where it positions it; one stream at a time per file.
#include "core/wav_format.h"

#include <QAudioFormat>
#include <QIODevice>

namespace quorvel {

class WavPcmStream final : public QIODevice {
public:
    // `file` is open for reading and outlives the stream; `frameCount` whole
    // frames of `format` follow its data offset. Opens itself for reading.
    WavPcmStream(QIODevice& file, const WavFormat& format, quint64 frameCount, quint64 startFrame);

    // The output format this stream's bytes are in.
    static QAudioFormat OutputFormat(const WavFormat& format);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    bool atEnd() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    int OutputFrameSize() const;

    QIODevice& file_;
    WavFormat format_;
    quint64 frameCount_;
    quint64 nextFrame_;
    QByteArray buffer_;
};

}  // namespace quorvel
