/*
 * Parses a WAV header in a single forward pass, without seeking. Read checks the 12-byte RIFF
 * preamble, then takes in the format chunk, then stops right after the data chunk's header. Each
 * step starts where the previous one left the stream, so their order is fixed, and a data chunk
 * placed before the format chunk is skipped like an unknown one. Malformed or non-PCM input throws
 * CorruptAudio; a PCM layout outside the accepted set throws UnsupportedAudio.
 */
#include "core/wav_format.h"

#include "core/audio_errors.h"
#include "core/device_reads.h"

#include <QtEndian>

#include <array>
#include <cstring>
#include <limits>
#include <string>

namespace quorvel {

namespace {

constexpr auto TooShortMessage = "The audio is too short to be a WAV file.";
constexpr auto NotRiffMessage = "The audio is not a RIFF file.";
constexpr auto NotWaveMessage = "The audio is not a WAVE file.";
constexpr auto NoFormatChunkMessage = "The WAV file ends before its format chunk.";
constexpr auto BrokenChunkMessage = "The WAV file's chunk structure is damaged.";
constexpr auto FormatChunkTooSmallMessage = "The WAV format chunk is too small.";
constexpr auto FormatChunkTruncatedMessage = "The WAV format chunk is truncated.";
constexpr auto NotPcmMessage = "The WAV file does not hold integer PCM audio.";
constexpr auto ExtensibleNotPcmMessage = "The WAV file's extensible format is not integer PCM.";
constexpr auto NoChannelsMessage = "The WAV file has no audio channels.";
constexpr auto OverLimitMessage = "The WAV data is larger than 4 GiB.";

constexpr quint16 PcmTag = 1;
constexpr quint16 ExtensibleTag = 0xFFFE;
constexpr qint64 PlainFormatSize = 16;
constexpr qint64 ExtensibleFormatSize = 40;
// A recording whose file was not closed carries this as its data size; it means the length is
// unknown, not 4 GiB.
constexpr quint32 OpenDataSize = 0xFFFFFFFF;

// KSDATAFORMAT_SUBTYPE_PCM: 00000001-0000-0010-8000-00aa00389b71, as stored.
constexpr std::array<unsigned char, 16> PcmSubFormat = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                        0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The eight bytes in front of a chunk, read straight from the stream. Byte arrays leave no padding
// between the fields, and the size is decoded on access, whatever the host's byte order.
struct ChunkHeader {
    std::array<char, 4> id;
    std::array<uchar, 4> size;

    bool Is(const char (&name)[5]) const { return std::memcmp(id.data(), name, 4) == 0; }
    // For chunks that are skipped or parsed: 2 GiB or more comes out negative and counts as
    // damage. The data chunk uses the unsigned size, because samples may run past 2 GiB.
    qint32 SignedSize() const { return qFromLittleEndian<qint32>(size.data()); }
    quint32 UnsignedSize() const { return qFromLittleEndian<quint32>(size.data()); }
};

// RIFF pads every odd-sized chunk with one byte that its size does not count.
qint64 PaddedSize(qint64 size) {
    // A size of 5 gives 6; a size of 6 stays 6.
    return size + (size & 1);
}

bool ReadChunkHeader(QIODevice& audio, ChunkHeader& header, std::stop_token stop) {
    return ReadFully(audio, reinterpret_cast<char*>(&header), sizeof header, stop) == sizeof header;
}

// Skips chunks until one named `name`; its header is left in `header`.
// Throws `shortMessage` when the stream ends first.
void FindChunk(QIODevice& audio, const char (&name)[5], ChunkHeader& header, const char* shortMessage,
               std::stop_token stop) {
    while (true) {
        if (!ReadChunkHeader(audio, header, stop)) throw CorruptAudio(shortMessage);
        if (header.Is(name)) return;
        if (header.SignedSize() < 0) throw CorruptAudio(BrokenChunkMessage);
        // A skip cut short by the end of the stream is not checked here: the next header read
        // fails and throws.
        SkipForward(audio, PaddedSize(header.SignedSize()), stop);
    }
}

void ReadFormatChunk(QIODevice& audio, WavFormat& format, std::optional<quint32> requiredSampleRate,
                     std::stop_token stop) {
    ChunkHeader header;
    FindChunk(audio, "fmt ", header, NoFormatChunkMessage, stop);
    const qint32 size = header.SignedSize();
    if (size < 0) throw CorruptAudio(BrokenChunkMessage);
    if (size < PlainFormatSize) throw CorruptAudio(FormatChunkTooSmallMessage);

    // Only the fields we use are kept; the rest of a long chunk is passed over.
    std::array<uchar, ExtensibleFormatSize> fields{};
    // A size of 18 keeps 18 bytes and skips none; a size of 50 keeps 40 and skips 10. At least 16
    // are kept, which covers the fields up to offset 15.
    const qint64 kept = std::min<qint64>(size, fields.size());
    if (ReadFully(audio, reinterpret_cast<char*>(fields.data()), kept, stop) != kept ||
        SkipForward(audio, size - kept, stop) != size - kept)
        throw CorruptAudio(FormatChunkTruncatedMessage);
    SkipForward(audio, PaddedSize(size) - size, stop);

    const auto tag = qFromLittleEndian<quint16>(fields.data());
    if (tag != PcmTag && tag != ExtensibleTag) throw CorruptAudio(NotPcmMessage);
    if (tag == ExtensibleTag) {
        // In a shorter chunk the sub-format at bytes 24 to 39 would be partly the array's initial
        // zeros.
        if (size < ExtensibleFormatSize) throw CorruptAudio(FormatChunkTooSmallMessage);
        if (std::memcmp(fields.data() + 24, PcmSubFormat.data(), PcmSubFormat.size()) != 0)
            throw CorruptAudio(ExtensibleNotPcmMessage);
    }
    format.channels = qFromLittleEndian<quint16>(fields.data() + 2);
    format.sampleRate = qFromLittleEndian<quint32>(fields.data() + 4);
    format.byteRate = qFromLittleEndian<quint32>(fields.data() + 8);
    format.bitsPerSample = qFromLittleEndian<quint16>(fields.data() + 14);

    // Zero channels would make FrameSize 0, and FrameCount divides by it.
    if (format.channels == 0) throw UnsupportedAudio(NoChannelsMessage);
    if (requiredSampleRate && format.sampleRate != *requiredSampleRate)
        throw UnsupportedAudio("The audio must have " + std::to_string(*requiredSampleRate) +
                               " samples per second.");
    if (format.sampleRate == 0) throw UnsupportedAudio("The WAV file has a sample rate of 0.");
    const auto bits = format.bitsPerSample;
    // BytesPerSample divides by 8, so 12 bits would pass for one byte per sample and 4 bits for
    // none.
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        throw UnsupportedAudio(std::to_string(bits) + "-bit samples are not supported; only 8, 16, 24 and 32 bits are.");
}

void ReadDataChunkHeader(QIODevice& audio, WavFormat& format, std::stop_token stop) {
    ChunkHeader header;
    FindChunk(audio, "data", header, BrokenChunkMessage, stop);
    format.dataOffset = audio.pos();
    format.dataSize = header.UnsignedSize();
    if (format.dataSize != OpenDataSize) return;
    // A sequential stream cannot tell its length, so dataSize stays 0xFFFFFFFF and readers must go
    // by dataSizeKnown.
    if (audio.isSequential()) {
        format.dataSizeKnown = false;
        return;
    }
    // The rest of the stream; a size that 32 bits cannot hold is refused
    // rather than cut short.
    const qint64 rest = std::max<qint64>(0, audio.size() - audio.pos());
    if (rest > std::numeric_limits<quint32>::max()) throw UnsupportedAudio(OverLimitMessage);
    // A 1044-byte file whose samples start at 44 gets 1000.
    format.dataSize = static_cast<quint32>(rest);
}

}  // namespace

WavFormat WavFormat::Read(QIODevice& audio, std::stop_token stop, std::optional<quint32> requiredSampleRate) {
    std::array<char, 12> riff;
    if (ReadFully(audio, riff.data(), riff.size(), stop) != static_cast<qint64>(riff.size()))
        throw CorruptAudio(TooShortMessage);
    // Bytes 4 to 7, the RIFF size, are not looked at, so a file that left it open still reads.
    if (std::memcmp(riff.data(), "RIFF", 4) != 0) throw CorruptAudio(NotRiffMessage);
    if (std::memcmp(riff.data() + 8, "WAVE", 4) != 0) throw CorruptAudio(NotWaveMessage);

    WavFormat format;
    ReadFormatChunk(audio, format, requiredSampleRate, stop);
    ReadDataChunkHeader(audio, format, stop);
    return format;
}

}  // namespace quorvel
