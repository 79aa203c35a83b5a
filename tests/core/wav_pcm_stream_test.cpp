/*
 * Checks the stream that turns the data chunk of a WAV file into the bytes an audio output reads.
 * Open fills a buffer and reads its header, a WavPcmStream is built from both with a frame count
 * and a start frame, and Drain reads it to the end in chunks of a chosen size. 24-bit samples come
 * out widened to 32 bits, while the 16-bit ones tested here pass through unchanged.
 */
#include "core/wav_pcm_stream.h"

#include "support/wav_fixture.h"

#include <QBuffer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <vector>

namespace quorvel {
namespace {

// What an output reads from the stream, in reads of `chunk` bytes.
QByteArray Drain(WavPcmStream& stream, qint64 chunk) {
    QByteArray out;
    // An empty read is the only end signal, so a read may return less than the chunk without
    // stopping the loop.
    for (QByteArray part; !(part = stream.read(chunk)).isEmpty();) out += part;
    EXPECT_TRUE(stream.atEnd());
    EXPECT_EQ(stream.bytesAvailable(), 0);
    return out;
}

std::vector<qint32> Int32s(const QByteArray& bytes) {
    std::vector<qint32> values;
    // The bound leaves out up to three trailing bytes, so a cut sample shows up as a missing value
    // and not as a read past the end.
    for (qsizetype i = 0; i + 4 <= bytes.size(); i += 4) values.push_back(qFromLittleEndian<qint32>(bytes.constData() + i));
    return values;
}

// The buffer points at the bytes member beside it, so an Opened must stay where it was made, and
// bytes must stay declared before file.
struct Opened {
    QByteArray bytes;
    QBuffer file{&bytes};
    WavFormat format;
};

// An ASSERT in here returns only from this function, not from the test that called it.
void Open(Opened& opened, const test::WavFixture& fixture) {
    opened.bytes = fixture.Bytes();
    ASSERT_TRUE(opened.file.open(QIODevice::ReadOnly));
    opened.format = WavFormat::Read(opened.file, {}, std::nullopt);
}

TEST(WavPcmStream, WidensTwentyFourBitSamplesToThirtyTwoWithTheirSign) {
    Opened opened;
    Open(opened, test::WavFixture().BitsPerSample(24).Channels(2).Samples({-8388608, 8388607, 1, -1, 0, 4660}));
    EXPECT_EQ(WavPcmStream::OutputFormat(opened.format).sampleFormat(), QAudioFormat::Int32);
    // Reads of 5 bytes take one 4-byte sample at a time, never half of one.
    for (qint64 chunk : {5, 8, 4096}) {
        // Each pass puts a new stream on a file the previous one has read to its end, so the
        // result must not depend on where the file stands.
        WavPcmStream stream(opened.file, opened.format, 3, 0);
        // Widening multiplies by 256: 8388607 becomes 2147483392. The lowest value is written as a
        // subtraction because 2147483648 does not fit an int literal.
        EXPECT_EQ(Int32s(Drain(stream, chunk)), std::vector<qint32>({-2147483647 - 1, 2147483392, 256, -256, 0,
                                                                     4660 * 256}))
            << chunk;
    }
}

TEST(WavPcmStream, PassesOtherWidthsThroughFromTheStartFrame) {
    Opened opened;
    Open(opened, test::WavFixture().Channels(2).Samples({1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(WavPcmStream::OutputFormat(opened.format).sampleFormat(), QAudioFormat::Int16);
    EXPECT_EQ(WavPcmStream::OutputFormat(opened.format).channelCount(), 2);

    struct Case {
        quint64 start;
        QByteArray expected;
    };
    // A frame is 4 bytes, so starting at frame 2 skips 8 bytes and begins with sample 5. The
    // lengths are spelled out because the literals contain zero bytes.
    const Case cases[] = {
        {0, QByteArray("\1\0\2\0\3\0\4\0\5\0\6\0\7\0\x8\0", 16)},
        {2, QByteArray("\5\0\6\0\7\0\x8\0", 8)},
        {4, QByteArray()},
        {9, QByteArray()},  // past the end: nothing, not an error
    };
    for (const Case& c : cases) {
        WavPcmStream stream(opened.file, opened.format, 4, c.start);
        EXPECT_EQ(stream.bytesAvailable(), c.expected.size()) << c.start;
        // Reads of 6 bytes ask for one and a half frames at a time, and the joined output must
        // still have no gaps.
        EXPECT_EQ(Drain(stream, 6), c.expected) << c.start;
    }
}

TEST(WavPcmStream, AFileThatLostItsTailEndsWhereItsLastWholeFrameDoes) {
    Opened opened;
    Open(opened, test::WavFixture().Samples({1, 2, 3}));
    // The format was read before this cut, so the stream is still promised 3 frames while only 3
    // of the 6 data bytes remain.
    opened.bytes.chop(3);  // half of the second sample and all of the third
    WavPcmStream stream(opened.file, opened.format, 3, 0);
    EXPECT_EQ(Drain(stream, 64), QByteArray("\1\0", 2));
}

}  // namespace
}  // namespace quorvel
