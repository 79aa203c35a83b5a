/*
 * Checks the decoding of WAV bytes into mono float samples, and the kind of error for bytes that
 * cannot be decoded. Two tables pair bytes with either the expected samples or a Refusal, and the
 * fixture's Check runs each row on a new device, once seekable and once as a one-byte stream, so
 * results may not depend on seeking or on the size of a read. The remaining tests cover block
 * boundaries, the error message, length limits, cancellation and the asynchronous call.
 */
#include "core/wav_sample_reader.h"

#include "core/audio_errors.h"
#include "base/errors.h"
#include "support/event_loop.h"
#include "support/sparse_device.h"
#include "support/trickle_device.h"
#include "support/wav_fixture.h"

#include <QBuffer>
#include <QtEndian>

#include <gmock/gmock.h>

#include <limits>
#include <memory>
#include <variant>

namespace quorvel {
namespace {

using test::WavFixture;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Stands for the expected exception: Check maps Corrupt to CorruptAudio and Unsupported to
// UnsupportedAudio.
enum class Refusal { Corrupt, Unsupported };
using Expected = std::variant<std::vector<float>, Refusal>;

struct ReaderCase {
    const char* name;
    QByteArray bytes;
    Expected expected;
};

// Overwrites as many bytes as the replacement has, so the length and the offsets behind the patch
// stay as they were. It works on a copy, which lets one plain file serve several cases.
QByteArray Patched(QByteArray bytes, qsizetype at, QByteArray with) {
    return bytes.replace(at, with.size(), with);
}

QByteArray LittleEndian32(quint32 value) {
    QByteArray out(4, '\0');
    qToLittleEndian(value, out.data());
    return out;
}

// Offset of the format chunk's size field and payload in a fixture without
// chunks before it.
constexpr qsizetype FormatPayloadAt = 20;

// Headers that must be refused, each with its kind of refusal. The patched offsets follow from the
// layout: 12 bytes of RIFF header put the first chunk's size at 16, and a 16-byte format payload
// from 20 puts the next chunk at 36 and its size at 40. Sizes with the top bit set, such as
// 0x80000000, must end as corrupt and not send the reader backwards or far ahead.
std::vector<ReaderCase> HeaderRefusals() {
    const auto plain = WavFixture().Samples({1, 2}).Bytes();
    auto floatSubFormat = WavFixture::PcmSubFormat();
    // The sub-format of an extensible header starts with the format tag: 3 marks floating point,
    // where integer PCM has 1.
    floatSubFormat[0] = 3;
    return {
        {"empty stream", QByteArray(), Refusal::Corrupt},
        {"11 bytes", plain.left(11), Refusal::Corrupt},
        {"RIFX", Patched(plain, 0, "RIFX"), Refusal::Corrupt},
        {"AVI instead of WAVE", Patched(plain, 8, "AVI "), Refusal::Corrupt},
        {"no chunk after WAVE", plain.left(12), Refusal::Corrupt},
        {"half a chunk header", plain.left(16), Refusal::Corrupt},
        {"negative size before the format",
         Patched(WavFixture().ChunkBeforeFormat("LIST", "ab").Bytes(), 16, LittleEndian32(0x80000000)),
         Refusal::Corrupt},
        {"format chunk of 14 bytes", WavFixture().FormatChunkSize(14).Bytes(), Refusal::Corrupt},
        {"negative format size", Patched(plain, 16, LittleEndian32(0xFFFFFFF0)), Refusal::Corrupt},
        {"format chunk cut short", plain.left(FormatPayloadAt + 10), Refusal::Corrupt},
        {"format chunk claiming 2 GiB", Patched(plain, 16, LittleEndian32(0x7FFFFFFF)), Refusal::Corrupt},
        {"floating point tag", WavFixture().FormatTag(3).Bytes(), Refusal::Corrupt},
        {"ADPCM tag", WavFixture().FormatTag(2).Bytes(), Refusal::Corrupt},
        {"extensible of 38 bytes", WavFixture().Extensible().FormatChunkSize(38).Bytes(), Refusal::Corrupt},
        {"extensible float", WavFixture().Extensible(floatSubFormat).Bytes(), Refusal::Corrupt},
        {"no channels", WavFixture().Channels(0).Bytes(), Refusal::Unsupported},
        {"44.1 kHz", WavFixture().SampleRate(44100).Bytes(), Refusal::Unsupported},
        {"48 kHz", WavFixture().SampleRate(48000).Bytes(), Refusal::Unsupported},
        {"12 bits", WavFixture().BitsPerSample(12).Bytes(), Refusal::Unsupported},
        {"0 bits", WavFixture().BitsPerSample(0).Bytes(), Refusal::Unsupported},
        {"64 bits", WavFixture().BitsPerSample(64).Bytes(), Refusal::Unsupported},
        // The format check comes before the rate: a float 48 kHz file is corrupt.
        {"float at 48 kHz", WavFixture().FormatTag(3).SampleRate(48000).Bytes(), Refusal::Corrupt},
        {"no data chunk", WavFixture().WithoutDataChunk().Bytes(), Refusal::Corrupt},
        {"data before the format",
         WavFixture().ChunkBeforeFormat("data", QByteArray(4, '\1')).WithoutDataChunk().Bytes(), Refusal::Corrupt},
        {"negative size before the data",
         Patched(WavFixture().ChunkBeforeData("LIST", "ab").Bytes(), FormatPayloadAt + 16 + 4,
                 LittleEndian32(0xFFFFFFFF)),
         Refusal::Corrupt},
    };
}

// Files that decode, and two whose data falls short of the declared size. Each sample is divided
// by its width's full scale, so the lowest value gives -1 and the highest stays just below 1: 127
// at 8 bits is 127/128.
std::vector<ReaderCase> SampleCases() {
    const auto scaled16 = [](std::initializer_list<double> values) {
        std::vector<float> out;
        // Divides as double and narrows once at the end, since Check compares the floats exactly.
        for (const double v : values) out.push_back(static_cast<float>(v / 32768.0));
        return out;
    };
    // Channels are averaged into one value: 32767 and -32768 give -0.5, and 100 and 300 give 200.
    // Two lowest 32-bit samples sum to -4294967296, which needs 64 bits. Where 1, 3, 5 fill one
    // and a half stereo frames, the result is the single value 2 and the 5 is dropped. Bytes after
    // the declared size are ignored, but fewer bytes than declared are corrupt, unless the size is
    // 0xFFFFFFFF and so left open.
    return {
        {"16-bit mono", WavFixture().Samples({0, 32767, -32768, 1, -1}).Bytes(),
         scaled16({0, 32767, -32768, 1, -1})},
        {"two channels averaged", WavFixture().Channels(2).Samples({32767, -32768, 100, 300, -50, -50}).Bytes(),
         scaled16({-0.5, 200, -50})},
        {"8 bits", WavFixture().BitsPerSample(8).Samples({0, -128, 127}).Bytes(),
         std::vector<float>{0.0f, -1.0f, 127.0f / 128.0f}},
        {"24 bits", WavFixture().BitsPerSample(24).Samples({-8388608, 8388607, 1, -1}).Bytes(),
         std::vector<float>{-1.0f, 8388607.0f / 8388608.0f, 1.0f / 8388608.0f, -1.0f / 8388608.0f}},
        {"32 bits", WavFixture().BitsPerSample(32).Samples({std::numeric_limits<qint32>::min(), 0, 1 << 30}).Bytes(),
         std::vector<float>{-1.0f, 0.0f, 0.5f}},
        {"32 bits, two channels summed in 64 bits",
         WavFixture().BitsPerSample(32).Channels(2)
             .Samples({std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::min()}).Bytes(),
         std::vector<float>{-1.0f}},
        {"three channels", WavFixture().Channels(3).Samples({3, 6, 9}).Bytes(),
         std::vector<float>{18.0f / 32768.0f / 3.0f}},
        {"LIST chunks before and between, odd sized",
         WavFixture().ChunkBeforeFormat("LIST", "abc").ChunkBeforeData("LIST", "defgh").Samples({5}).Bytes(),
         scaled16({5})},
        {"format chunk of 18 bytes", WavFixture().FormatChunkSize(18).Samples({7}).Bytes(), scaled16({7})},
        {"format chunk of 51 bytes", WavFixture().FormatChunkSize(51).Samples({7}).Bytes(), scaled16({7})},
        {"extensible integer PCM", WavFixture().Extensible().Samples({-7}).Bytes(), scaled16({-7})},
        {"data size 0xFFFFFFFF", WavFixture().Samples({1, 2, 3}).DeclaredDataSize(0xFFFFFFFF).Bytes(),
         scaled16({1, 2, 3})},
        {"data size 0xFFFFFFFF, half a frame at the end",
         WavFixture().Channels(2).Data(QByteArray("\1\0\3\0\5\0", 6)).DeclaredDataSize(0xFFFFFFFF).Bytes(),
         scaled16({2})},
        {"incomplete last frame",
         WavFixture().Channels(2).Data(QByteArray("\1\0\3\0\5\0", 6)).Bytes(), scaled16({2})},
        {"empty data", WavFixture().Bytes(), std::vector<float>{}},
        {"bytes after the announced frames",
         WavFixture().Samples({4, 8}).DeclaredDataSize(2).Bytes() + QByteArray("JUNKjunk"), scaled16({4})},
        {"data shorter than announced", WavFixture().Samples({4, 8}).DeclaredDataSize(6).Bytes(), Refusal::Corrupt},
        {"data size claiming 4 GiB", WavFixture().Samples({4, 8}).DeclaredDataSize(0xFFFFFFF0).Bytes(),
         Refusal::Corrupt},
    };
}

// Every case is read from a seekable buffer and from a stream that can
// neither seek nor give more than one byte at a time.
enum class Stream { Buffer, Trickle };

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in place of
// raw bytes.
void PrintTo(Stream stream, std::ostream* out) {
    *out << (stream == Stream::Buffer ? "seekable buffer" : "one-byte stream");
}

// Returns a device already positioned at the first byte. The QBuffer keeps its own share of the
// data, so it does not depend on the caller's array.
std::unique_ptr<QIODevice> Open(Stream stream, const QByteArray& bytes) {
    if (stream == Stream::Trickle) return std::make_unique<test::TrickleDevice>(bytes);
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

class WavSampleReaderTest : public ::testing::TestWithParam<Stream> {
protected:
    // Runs one row on a new device, since reading uses a device up. The expectations do not stop
    // the test, so one bad row does not hide the rows after it.
    static void Check(const ReaderCase& c, Stream stream) {
        // Adds the row's name to failures raised below, which would otherwise all point at the
        // same few lines.
        SCOPED_TRACE(c.name);
        auto device = Open(stream, c.bytes);
        if (const auto* samples = std::get_if<std::vector<float>>(&c.expected)) {
            // The floats must be equal bit for value, without tolerance. An empty expectation
            // matches only an empty result.
            EXPECT_THAT(WavSampleReader::ReadSamples(*device, {}), ElementsAreArray(*samples));
        } else if (std::get<Refusal>(c.expected) == Refusal::Corrupt) {
            EXPECT_THROW(WavSampleReader::ReadSamples(*device, {}), CorruptAudio);
        } else {
            EXPECT_THROW(WavSampleReader::ReadSamples(*device, {}), UnsupportedAudio);
        }
    }
};

TEST_P(WavSampleReaderTest, RefusesMalformedAndUnsupportedHeaders) {
    for (const auto& c : HeaderRefusals()) Check(c, GetParam());
}

TEST_P(WavSampleReaderTest, DecodesAndAveragesEveryWidth) {
    for (const auto& c : SampleCases()) Check(c, GetParam());
}

TEST_P(WavSampleReaderTest, DecodesTheSameAcrossBlockBoundaries) {
    // 24-bit frames of two and three channels do not divide the read blocks
    // evenly; each frame must come out whole wherever a read ends.
    for (const quint16 channels : {1, 2, 3}) {
        std::vector<qint32> values;
        std::vector<float> expected;
        for (int frame = 0; frame < 3000; ++frame) {
            std::int64_t sum = 0;
            for (int c = 0; c < channels; ++c) {
                // Spreads the values over the whole 24-bit range: the remainder runs from 0 to
                // 16777215, and the subtraction shifts it to -8388608 to 8388607. Frame 0 gives
                // -8388608 in channel 0 and -8283879 in channel 1. Channels and neighbouring
                // frames differ, so swapped or shifted bytes show. The product stays below 24
                // million for 3000 frames and fits an int.
                const qint32 value = (frame * 7919 + c * 104729) % 16777216 - 8388608;
                values.push_back(value);
                sum += value;
            }
            expected.push_back(static_cast<float>(static_cast<double>(sum) / 8388608.0 / channels));
        }
        const auto bytes = WavFixture().BitsPerSample(24).Channels(channels).Samples(values).Bytes();
        auto device = Open(GetParam(), bytes);
        const auto samples = WavSampleReader::ReadSamples(*device, {});
        // Has to stop the test on a mismatch, because the loop below indexes both vectors by the
        // size of one.
        ASSERT_EQ(samples.size(), expected.size());
        for (std::size_t i = 0; i < samples.size(); ++i)
            ASSERT_FLOAT_EQ(samples[i], expected[i]) << channels << " channels, frame " << i;
    }
}

TEST_P(WavSampleReaderTest, NamesTheRefusedSampleWidth) {
    auto device = Open(GetParam(), WavFixture().BitsPerSample(12).Bytes());
    try {
        WavSampleReader::ReadSamples(*device, {});
        // Reached only if nothing was thrown. An exception of another kind passes the handler
        // below and fails the test too.
        FAIL() << "12-bit audio was accepted";
    } catch (const UnsupportedAudio& error) {
        EXPECT_THAT(error.what(), HasSubstr("12"));
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, WavSampleReaderTest, ::testing::Values(Stream::Buffer, Stream::Trickle),
                         [](const auto& info) { return info.param == Stream::Buffer ? "Buffer" : "Trickle"; });

TEST(WavSampleReaderLimitsTest, RefusesAudioLongerThanWhisperCanCount) {
    // 8-bit mono data of 3 GiB holds more frames than an int can count.
    const auto header = WavFixture().BitsPerSample(8).DeclaredDataSize(3u << 30).Bytes();
    // The length given here covers the declared 3 GiB, so the size is believable and only the
    // frame count can be refused. The LL matters: 3 << 30 does not fit an int.
    test::SparseDevice file(header, header.size() + (3LL << 30));
    EXPECT_THROW(WavSampleReader::ReadSamples(file, {}), UnsupportedAudio);

    // This stream ends right after the header. The refusal must therefore come from the declared
    // size before any sample is read, or the short data would make it corrupt instead.
    test::TrickleDevice stream(header);
    EXPECT_THROW(WavSampleReader::ReadSamples(stream, {}), UnsupportedAudio);

    // A file that only claims that much is corrupt, not too long.
    QBuffer liar;
    liar.setData(header);
    liar.open(QIODevice::ReadOnly);
    // Here the length is known and no data follows the header, so the comparison with the real
    // length must win over the frame limit.
    EXPECT_THROW(WavSampleReader::ReadSamples(liar, {}), CorruptAudio);
}

TEST(WavSampleReaderLimitsTest, RefusesAnOpenDataChunkBeyondFourGiB) {
    const auto header = WavFixture().DeclaredDataSize(0xFFFFFFFF).Bytes();
    // The open chunk resolves to 5368709120 bytes, more than a 32-bit size field can state. As
    // 16-bit mono that is 2684354560 frames, also too many for an int.
    test::SparseDevice file(header, header.size() + (5LL << 30));
    EXPECT_THROW(WavSampleReader::ReadSamples(file, {}), UnsupportedAudio);
}

TEST(WavSampleReaderCancelTest, StopsPartWayWithTheCancellationError) {
    std::vector<qint32> values(20'000, 1000);
    std::stop_source source;
    // The stop request hangs on an exact count, which the stream is sure to pass because it
    // delivers one byte at a time. The file is a little over 40,000 bytes, so this falls about a
    // quarter of the way in.
    test::TrickleDevice stream(WavFixture().Samples(values).Bytes(), [&](qint64 delivered) {
        if (delivered == 10'000) source.request_stop();
    });
    EXPECT_THROW(WavSampleReader::ReadSamples(stream, source.get_token()), OperationCanceled);
    // The reader may take fewer than 100 further bytes after the request, so it has to look at the
    // token between small reads and not just once per large block.
    EXPECT_LT(stream.pos(), 10'100);

    QBuffer buffer;
    buffer.setData(WavFixture().Samples(values).Bytes());
    buffer.open(QIODevice::ReadOnly);
    // The token is already stopped from the first half of the test. A cancelled read must notice
    // before it touches the device, which leaves the position at 0.
    EXPECT_THROW(WavSampleReader::ReadSamples(buffer, source.get_token()), OperationCanceled);
    EXPECT_EQ(buffer.pos(), 0);
}

TEST(WavSampleReaderAsyncTest, ReadsOnThePoolAndKeepsTheErrorKind) {
    QBuffer good;
    good.setData(WavFixture().Samples({16384}).Bytes());
    good.open(QIODevice::ReadOnly);
    // 16384 / 32768 = 0.5. The device is passed by reference, so it has to live until the wait is
    // over.
    EXPECT_THAT(test::wait(WavSampleReader::ReadSamplesAsync(good, {})), ElementsAreArray({0.5f}));

    QBuffer corrupt;
    corrupt.setData("RIFF");
    corrupt.open(QIODevice::ReadOnly);
    // The file ends after four bytes. The error must arrive through the task as CorruptAudio, the
    // same type the direct call throws.
    EXPECT_THROW(test::wait(WavSampleReader::ReadSamplesAsync(corrupt, {})), CorruptAudio);
}

}  // namespace
}  // namespace quorvel
