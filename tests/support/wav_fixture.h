#pragma once
// Builds WAV files byte by byte for tests: any rate, width and channel count,
// plain or extensible format, extra chunks, and sizes that lie. The defaults
// give the recorder's layout (16 kHz, 16-bit, mono, plain PCM) with no samples.
//
//   auto bytes = WavFixture().Channels(2).Samples({100, -100}).Bytes();
//   WavFixture().Samples(tone).WriteTo(path);
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace quorvel::test {

class WavFixture {
public:
    WavFixture& SampleRate(quint32 rate);
    WavFixture& BitsPerSample(quint16 bits);
    WavFixture& Channels(quint16 channels);
    WavFixture& FormatTag(quint16 tag);
    // Tag 0xFFFE with a 40-byte format chunk and the given sub-format
    // (integer PCM unless told otherwise).
    WavFixture& Extensible(QByteArray subFormat = PcmSubFormat());
    // Declares and writes a format chunk of this size: the fields are cut
    // short or followed by zero bytes.
    WavFixture& FormatChunkSize(qint32 size);
    // Interleaved sample values, encoded at the chosen width (8-bit values
    // are written as value + 128).
    WavFixture& Samples(const std::vector<qint32>& interleaved);
    // Raw bytes for the data chunk, in place of encoded samples.
    WavFixture& Data(QByteArray bytes);
    // The data chunk's declared size, whatever the bytes that follow.
    WavFixture& DeclaredDataSize(quint32 size);
    // Extra chunks, each followed by a pad byte when its size is odd.
    WavFixture& ChunkBeforeFormat(QByteArray id, QByteArray payload);
    WavFixture& ChunkBeforeData(QByteArray id, QByteArray payload);
    WavFixture& WithoutDataChunk();

    QByteArray Bytes() const;
    // Writes Bytes() to `path`; throws std::runtime_error when it cannot.
    void WriteTo(const QString& path) const;

    static QByteArray PcmSubFormat();

private:
    struct Chunk {
        QByteArray id;
        QByteArray payload;
    };
    QByteArray FormatPayload() const;
    static void AppendChunk(QByteArray& out, const QByteArray& id, const QByteArray& payload,
                            std::optional<quint32> declaredSize = std::nullopt);

    quint32 sampleRate_ = 16000;
    quint16 bitsPerSample_ = 16;
    quint16 channels_ = 1;
    quint16 formatTag_ = 1;
    std::optional<QByteArray> subFormat_;
    std::optional<qint32> formatChunkSize_;
    QByteArray data_;
    std::optional<quint32> declaredDataSize_;
    std::vector<Chunk> beforeFormat_;
    std::vector<Chunk> beforeData_;
    bool withDataChunk_ = true;
};

// `seconds` of a quarter-scale 440 Hz tone at the fixture's default layout
// (16 kHz, 16-bit, mono): audio that cannot pass for silence.
std::vector<qint32> ToneSamples(int seconds);

}  // namespace quorvel::test
