#pragma once
// Writes integer PCM into a RIFF/WAVE file with the minimal 44-byte header.
// The header's sizes are written as zero on open and patched on close, so a
// closed file is complete; a file left open by a crash holds a valid header
// with sizes the reader will find short. One thread at a time.
#include <QFile>
#include <QIODevice>
#include <QString>

namespace quorvel {

class WavFileWriter final : public QIODevice {
public:
    static constexpr qint64 HeaderSize = 44;

    WavFileWriter(QString path, quint16 channels, quint32 sampleRate, quint16 bitsPerSample);
    ~WavFileWriter() override;

    // WriteOnly only: creates or truncates the file and writes the header.
    bool open(OpenMode mode) override;
    // Patches the sizes and closes the file.
    void close() override;
    bool isSequential() const override { return true; }

    qint64 DataSize() const { return dataSize_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    QByteArray Header(quint32 dataSize) const;

    QFile file_;
    quint16 channels_;
    quint32 sampleRate_;
    quint16 bitsPerSample_;
    qint64 dataSize_ = 0;
};

}  // namespace quorvel
