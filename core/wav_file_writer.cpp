#include "core/wav_file_writer.h"

#include <QtEndian>

#include <limits>
#include <stdexcept>

namespace quorvel {
namespace {

// The RIFF size field counts everything after itself, so the data may not grow
// past what keeps it within 32 bits.
constexpr qint64 MaxDataSize = std::numeric_limits<quint32>::max() - (WavFileWriter::HeaderSize - 8);
// Sizes that say "to the end of the file". Kept current instead, they would
// cost a seek per write, lose what came after the last update, and after a
// power loss could claim more than reached the disk, which reads as corrupt.
constexpr quint32 OpenEndedSize = std::numeric_limits<quint32>::max();

void AppendTag(QByteArray& bytes, const char (&text)[5]) { bytes.append(text, 4); }

template <typename T>
void AppendLittleEndian(QByteArray& bytes, T value) {
    char raw[sizeof(T)];
    qToLittleEndian(value, raw);
    bytes.append(raw, sizeof(T));
}

}  // namespace

WavFileWriter::WavFileWriter(QString path, quint16 channels, quint32 sampleRate, quint16 bitsPerSample)
    : file_(std::move(path)), channels_(channels), sampleRate_(sampleRate), bitsPerSample_(bitsPerSample) {
    if (channels == 0) throw std::invalid_argument("channels must be at least 1");
    if (sampleRate == 0) throw std::invalid_argument("sampleRate must be positive");
    if (bitsPerSample == 0 || bitsPerSample % 8 != 0 || bitsPerSample > 32)
        throw std::invalid_argument("bitsPerSample must be 8, 16, 24 or 32");
}

WavFileWriter::~WavFileWriter() {
    close();
}

bool WavFileWriter::open(OpenMode mode) {
    if (isOpen() || mode != WriteOnly) {
        setErrorString(QStringLiteral("A WAV file can only be opened once, for writing."));
        return false;
    }
    dataSize_ = 0;
    // Unbuffered: what was written survives the process.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) ||
        file_.write(Header(OpenEndedSize, OpenEndedSize)) != HeaderSize) {
        setErrorString(QStringLiteral("Cannot write %1: %2").arg(file_.fileName(), file_.errorString()));
        file_.close();
        return false;
    }
    return QIODevice::open(mode | Unbuffered);
}

void WavFileWriter::close() {
    if (!isOpen()) return;
    // A failed patch leaves the open-ended sizes, which still read back right.
    const auto dataSize = static_cast<quint32>(dataSize_);
    if (file_.seek(0)) file_.write(Header(static_cast<quint32>(HeaderSize - 8) + dataSize, dataSize));
    file_.close();
    QIODevice::close();
}

qint64 WavFileWriter::readData(char*, qint64) {
    return -1;
}

qint64 WavFileWriter::writeData(const char* data, qint64 size) {
    if (size > MaxDataSize - dataSize_) {
        setErrorString(QStringLiteral("The WAV file has reached its largest possible size."));
        return -1;
    }
    const qint64 written = file_.write(data, size);
    if (written < 0) {
        setErrorString(file_.errorString());
        return -1;
    }
    dataSize_ += written;
    return written;
}

QByteArray WavFileWriter::Header(quint32 riffSize, quint32 dataSize) const {
    const quint16 blockAlign = channels_ * (bitsPerSample_ / 8);
    QByteArray header;
    header.reserve(HeaderSize);
    AppendTag(header, "RIFF");
    AppendLittleEndian<quint32>(header, riffSize);
    AppendTag(header, "WAVE");
    AppendTag(header, "fmt ");
    AppendLittleEndian<quint32>(header, 16);
    AppendLittleEndian<quint16>(header, 1);  // integer PCM
    AppendLittleEndian<quint16>(header, channels_);
    AppendLittleEndian<quint32>(header, sampleRate_);
    AppendLittleEndian<quint32>(header, sampleRate_ * blockAlign);
    AppendLittleEndian<quint16>(header, blockAlign);
    AppendLittleEndian<quint16>(header, bitsPerSample_);
    AppendTag(header, "data");
    AppendLittleEndian<quint32>(header, dataSize);
    return header;
}

}  // namespace quorvel
