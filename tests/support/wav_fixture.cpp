#include "support/wav_fixture.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace quorvel::test {

namespace {
template <typename T>
void AppendLittleEndian(QByteArray& out, T value) {
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}
}  // namespace

WavFixture& WavFixture::SampleRate(quint32 rate) {
    sampleRate_ = rate;
    return *this;
}

WavFixture& WavFixture::BitsPerSample(quint16 bits) {
    bitsPerSample_ = bits;
    return *this;
}

WavFixture& WavFixture::Channels(quint16 channels) {
    channels_ = channels;
    return *this;
}

WavFixture& WavFixture::FormatTag(quint16 tag) {
    formatTag_ = tag;
    return *this;
}

WavFixture& WavFixture::Extensible(QByteArray subFormat) {
    formatTag_ = 0xFFFE;
    subFormat_ = std::move(subFormat);
    return *this;
}

WavFixture& WavFixture::FormatChunkSize(qint32 size) {
    formatChunkSize_ = size;
    return *this;
}

WavFixture& WavFixture::Samples(const std::vector<qint32>& interleaved) {
    const int width = bitsPerSample_ / 8;
    data_.clear();
    for (const qint32 value : interleaved) {
        const auto raw = static_cast<quint32>(width == 1 ? value + 128 : value);
        for (int i = 0; i < width; ++i) data_.append(static_cast<char>(raw >> (8 * i) & 0xFF));
    }
    return *this;
}

WavFixture& WavFixture::Data(QByteArray bytes) {
    data_ = std::move(bytes);
    return *this;
}

WavFixture& WavFixture::DeclaredDataSize(quint32 size) {
    declaredDataSize_ = size;
    return *this;
}

WavFixture& WavFixture::ChunkBeforeFormat(QByteArray id, QByteArray payload) {
    beforeFormat_.push_back({std::move(id), std::move(payload)});
    return *this;
}

WavFixture& WavFixture::ChunkBeforeData(QByteArray id, QByteArray payload) {
    beforeData_.push_back({std::move(id), std::move(payload)});
    return *this;
}

WavFixture& WavFixture::WithoutDataChunk() {
    withDataChunk_ = false;
    return *this;
}

QByteArray WavFixture::PcmSubFormat() {
    static const unsigned char guid[] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                         0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    return QByteArray(reinterpret_cast<const char*>(guid), sizeof guid);
}

QByteArray WavFixture::FormatPayload() const {
    QByteArray out;
    const auto blockAlign = static_cast<quint16>(channels_ * (bitsPerSample_ / 8));
    AppendLittleEndian<quint16>(out, formatTag_);
    AppendLittleEndian<quint16>(out, channels_);
    AppendLittleEndian<quint32>(out, sampleRate_);
    AppendLittleEndian<quint32>(out, sampleRate_ * blockAlign);
    AppendLittleEndian<quint16>(out, blockAlign);
    AppendLittleEndian<quint16>(out, bitsPerSample_);
    if (subFormat_) {
        AppendLittleEndian<quint16>(out, 22);
        AppendLittleEndian<quint16>(out, bitsPerSample_);
        AppendLittleEndian<quint32>(out, 0);
        out.append(*subFormat_);
    }
    if (formatChunkSize_) {
        const auto size = std::max<qint32>(0, *formatChunkSize_);
        out = out.size() >= size ? out.left(size) : out + QByteArray(size - out.size(), '\0');
    }
    return out;
}

void WavFixture::AppendChunk(QByteArray& out, const QByteArray& id, const QByteArray& payload,
                             std::optional<quint32> declaredSize) {
    out.append(id.leftJustified(4, ' ', true));
    AppendLittleEndian<quint32>(out, declaredSize.value_or(static_cast<quint32>(payload.size())));
    out.append(payload);
    if (payload.size() % 2 != 0) out.append('\0');
}

QByteArray WavFixture::Bytes() const {
    QByteArray body("WAVE");
    for (const auto& chunk : beforeFormat_) AppendChunk(body, chunk.id, chunk.payload);
    AppendChunk(body, "fmt ", FormatPayload(),
                formatChunkSize_ ? std::optional<quint32>(static_cast<quint32>(*formatChunkSize_)) : std::nullopt);
    for (const auto& chunk : beforeData_) AppendChunk(body, chunk.id, chunk.payload);
    if (withDataChunk_) AppendChunk(body, "data", data_, declaredDataSize_);

    QByteArray out("RIFF");
    AppendLittleEndian<quint32>(out, static_cast<quint32>(body.size()));
    return out + body;
}

void WavFixture::WriteTo(const QString& path) const {
    QFile file(path);
    const auto bytes = Bytes();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the WAV fixture to " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
}

std::vector<qint32> ToneSamples(int seconds) {
    std::vector<qint32> samples(static_cast<size_t>(seconds) * 16000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<qint32>(8192 * std::sin(static_cast<double>(i) * 2 * M_PI * 440 / 16000));
    return samples;
}

}  // namespace quorvel::test
