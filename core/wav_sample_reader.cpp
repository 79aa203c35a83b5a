#include "core/wav_sample_reader.h"

#include "core/audio_errors.h"
#include "core/device_reads.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace quorvel {

namespace {

constexpr auto EndsEarlyMessage = "The WAV file ends before its last sample.";
constexpr auto TooLongMessage = "The audio is too long to be transcribed.";
constexpr auto OverLimitMessage = "The WAV data is larger than 4 GiB.";

// whisper.cpp counts samples in an int.
constexpr std::uint64_t MaxFrames = std::numeric_limits<int>::max();
constexpr std::uint64_t MaxOpenDataBytes = std::numeric_limits<quint32>::max();
// Reads ask for at most this many bytes per channel; a frame wider than the
// cap is still read whole.
constexpr qint64 BlockBytesPerChannel = 2048;
constexpr qint64 MaxBlockBytes = 64 * 1024;
// Room reserved up front when the stream's length is unknown; beyond it the
// result grows as frames arrive.
constexpr std::uint64_t UnknownLengthReserve = 1 << 16;

// An hour of audio gives a result of hundreds of megabytes. Mapping it in
// 2 MB pages instead of 4 KB ones saves most of the cost of first touching
// it; the advice is only a hint, so a refusal changes nothing.
void PreferHugePages(const std::vector<float>& samples) {
#ifdef __linux__
    constexpr std::uintptr_t hugePage = 2u << 20;
    const auto from = reinterpret_cast<std::uintptr_t>(samples.data());
    const auto begin = (from + hugePage - 1) & ~(hugePage - 1);
    const auto end = (from + samples.capacity() * sizeof(float)) & ~(hugePage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)samples;
#endif
}

template <int Bytes>
inline std::int32_t SampleValue(const uchar* p) {
    if constexpr (Bytes == 1) {
        return static_cast<std::int32_t>(p[0]) - 128;
    } else if constexpr (Bytes == 2) {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
    } else if constexpr (Bytes == 3) {
        // Shift the three bytes to the top, then back down to carry the sign.
        const auto raw = static_cast<std::uint32_t>(p[0]) << 8 | static_cast<std::uint32_t>(p[1]) << 16 |
                         static_cast<std::uint32_t>(p[2]) << 24;
        return static_cast<std::int32_t>(raw) >> 8;
    } else {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                         static_cast<std::uint32_t>(p[2]) << 16 |
                                         static_cast<std::uint32_t>(p[3]) << 24);
    }
}

// Sum of the channels as a 64-bit integer, made a float, divided by the
// scale and then by the channel count, in that order. Dividing by one
// channel changes nothing, so mono skips it.
template <int Bytes>
void DecodeFrames(const uchar* in, std::size_t frames, int channels, float* out) {
    constexpr float scale = static_cast<float>(1LL << (Bytes * 8 - 1));
    if (channels == 1) {
        for (std::size_t i = 0; i < frames; ++i) out[i] = static_cast<float>(SampleValue<Bytes>(in + i * Bytes)) / scale;
        return;
    }
    const auto count = static_cast<float>(channels);
    for (std::size_t i = 0; i < frames; ++i) {
        std::int64_t sum = 0;
        for (int c = 0; c < channels; ++c, in += Bytes) sum += SampleValue<Bytes>(in);
        out[i] = static_cast<float>(sum) / scale / count;
    }
}

void Decode(int bytesPerSample, const uchar* in, std::size_t frames, int channels, float* out) {
    switch (bytesPerSample) {
    case 1: return DecodeFrames<1>(in, frames, channels, out);
    case 2: return DecodeFrames<2>(in, frames, channels, out);
    case 3: return DecodeFrames<3>(in, frames, channels, out);
    default: return DecodeFrames<4>(in, frames, channels, out);
    }
}

}  // namespace

std::vector<float> WavSampleReader::ReadSamples(QIODevice& audio, std::stop_token stop) {
    const auto format = WavFormat::Read(audio, stop, SampleRate);
    return DecodeSamples(audio, format, stop);
}

std::vector<float> WavSampleReader::DecodeSamples(QIODevice& audio, const WavFormat& format,
                                                  std::stop_token stop) {
    const qint64 frameSize = format.FrameSize();
    // Bytes still to read up to the end of the last announced frame.
    std::uint64_t remaining = std::numeric_limits<std::uint64_t>::max();
    std::vector<float> samples;
    if (format.dataSizeKnown) {
        const auto frames = format.FrameCount();
        remaining = frames * frameSize;
        // The header's size is not trusted with an allocation until the stream
        // is known to hold that much; a header that overstates it is corrupt.
        const auto held = static_cast<std::uint64_t>(std::max<qint64>(0, audio.size() - audio.pos()));
        if (!audio.isSequential() && held < remaining) throw CorruptAudio(EndsEarlyMessage);
        if (frames > MaxFrames) throw UnsupportedAudio(TooLongMessage);
        samples.reserve(audio.isSequential() ? std::min(frames, UnknownLengthReserve) : frames);
        PreferHugePages(samples);
    } else {
        samples.reserve(UnknownLengthReserve);
    }

    const qint64 blockCap = std::min(format.channels * BlockBytesPerChannel, MaxBlockBytes);
    const qint64 block = std::max<qint64>(1, blockCap / frameSize) * frameSize;
    std::vector<uchar> buffer(static_cast<std::size_t>(block));
    qint64 pending = 0;  // bytes of an incomplete frame at the buffer's start
    std::uint64_t consumed = 0;
    while (remaining > 0) {
        const qint64 want = static_cast<qint64>(std::min<std::uint64_t>(block - pending, remaining));
        const qint64 got = ReadSome(audio, reinterpret_cast<char*>(buffer.data() + pending), want, stop);
        if (got == 0) break;
        remaining -= got;
        consumed += got;
        if (!format.dataSizeKnown && consumed > MaxOpenDataBytes) throw UnsupportedAudio(OverLimitMessage);

        const qint64 available = pending + got;
        const auto frames = static_cast<std::size_t>(available / frameSize);
        if (samples.size() + frames > MaxFrames) throw UnsupportedAudio(TooLongMessage);
        const auto decoded = samples.size();
        samples.resize(decoded + frames);
        Decode(format.BytesPerSample(), buffer.data(), frames, format.channels, samples.data() + decoded);
        pending = available % frameSize;
        std::memmove(buffer.data(), buffer.data() + available - pending, static_cast<std::size_t>(pending));
    }
    if (format.dataSizeKnown && remaining > 0) throw CorruptAudio(EndsEarlyMessage);
    return samples;
}

}  // namespace quorvel
