#pragma once
// Writes integer PCM into a RIFF/WAVE file with the minimal 44-byte header.
// Until close the header's sizes are open-ended (0xFFFFFFFF: the data runs to
// the end of the file) and every write goes straight to the file, so a
// recording cut short by a crash reads back as the audio it holds; close
// writes the exact sizes. One thread at a time.
#include <QFile>
#include <QIODevice>
#include <QString>

namespace quorvel {

class WavFileWriter final : public QIODevice {
public:
    static constexpr qint64 HeaderSize = 44;

    WavFileWriter(QString path, quint16 channels, quint32 sampleRate, quint16 bitsPerSample);
    ~WavFileWriter() override;

    // WriteOnly only: creates or truncates the file and writes the open-ended header.
    bool open(OpenMode mode) override;
    // Writes the exact sizes and closes the file.
    void close() override;
    bool isSequential() const override { return true; }

    qint64 DataSize() const { return dataSize_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    QByteArray Header(quint32 riffSize, quint32 dataSize) const;

    QFile file_;
    quint16 channels_;
    quint32 sampleRate_;
    quint16 bitsPerSample_;
    qint64 dataSize_ = 0;
};

}  // namespace quorvel
