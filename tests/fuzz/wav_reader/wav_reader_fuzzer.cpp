// Feeds arbitrary bytes to the WAV reader, seekable and as a one-byte-at-a-time
// stream. Refusing input is fine; anything else is a finding: another
// exception, a crash, a sanitizer report, an allocation sized by the header,
// samples outside [-1, 1], or the two streams disagreeing.
#include "core/audio_errors.h"
#include "core/wav_format.h"
#include "core/wav_sample_reader.h"
#include "support/trickle_device.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using Samples = std::optional<std::vector<float>>;

Samples Read(QIODevice& audio) {
    try {
        return quorvel::WavSampleReader::ReadSamples(audio, {});
    } catch (const quorvel::CorruptAudio&) {
    } catch (const quorvel::UnsupportedAudio&) {
    }
    return std::nullopt;
}

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    QBuffer file;
    file.setData(bytes);
    file.open(QIODevice::ReadOnly);
    const auto fromFile = Read(file);

    quorvel::test::TrickleDevice stream(bytes);
    const auto fromStream = Read(stream);

    Require(fromFile.has_value() == fromStream.has_value());
    if (fromFile) {
        Require(*fromFile == *fromStream);
        for (const float sample : *fromFile) Require(sample >= -1.0f && sample <= 1.0f);
    }

    // The player's path: any sample rate.
    QBuffer header;
    header.setData(bytes);
    header.open(QIODevice::ReadOnly);
    try {
        const auto format = quorvel::WavFormat::Read(header, {}, std::nullopt);
        Require(header.pos() == format.dataOffset && format.FrameSize() > 0);
    } catch (const quorvel::CorruptAudio&) {
    } catch (const quorvel::UnsupportedAudio&) {
    }
    return 0;
}
