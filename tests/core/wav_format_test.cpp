/*
 * Checks what the WAV header reader reports about layout and data size, and where it leaves the
 * device. Each test reads fixture bytes from a seekable buffer, and one also from a stream whose
 * length is not known. The last argument of Read is the required sample rate; std::nullopt lets
 * other rates through, but not zero.
 */
#include "core/wav_format.h"

#include "core/audio_errors.h"
#include "support/trickle_device.h"
#include "support/wav_fixture.h"

#include <QBuffer>

#include <gmock/gmock.h>

namespace quorvel {
namespace {

using test::WavFixture;

TEST(WavFormatTest, DescribesTheLayoutAndStopsAtTheFirstSample) {
    // Five 3-byte samples in two channels give 15 data bytes: two frames of 6 and half a frame,
    // which FrameCount leaves out. The 3-byte LIST payload needs a pad byte that the offset must
    // include.
    const auto bytes = WavFixture()
                           .SampleRate(44100)
                           .Channels(2)
                           .BitsPerSample(24)
                           .ChunkBeforeData("LIST", "odd")
                           .Samples({1, 2, 3, 4, 5})
                           .Bytes();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const auto format = WavFormat::Read(buffer, {}, std::nullopt);
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.sampleRate, 44100u);
    EXPECT_EQ(format.bitsPerSample, 24);
    EXPECT_EQ(format.FrameSize(), 6);
    EXPECT_EQ(format.dataSize, 15u);
    EXPECT_EQ(format.FrameCount(), 2u);
    EXPECT_TRUE(format.dataSizeKnown);
    // "WAVE", "fmt " + 16, "LIST" + 3 + pad, "data" header.
    EXPECT_EQ(format.dataOffset, 12 + 24 + 12 + 8);
    EXPECT_EQ(buffer.pos(), format.dataOffset);
}

TEST(WavFormatTest, ResolvesAnOpenDataSizeOnlyWhenTheLengthIsKnown) {
    const auto bytes = WavFixture().Samples({1, 2, 3}).DeclaredDataSize(0xFFFFFFFF).Bytes();
    QBuffer buffer;
    // An open data chunk runs to the end of the buffer, so the extra byte counts: 6 + 1 = 7 bytes,
    // which hold 3 whole frames of 2.
    buffer.setData(bytes + "x");
    buffer.open(QIODevice::ReadOnly);
    const auto format = WavFormat::Read(buffer, {}, 16000);
    EXPECT_TRUE(format.dataSizeKnown);
    EXPECT_EQ(format.dataSize, 7u);
    EXPECT_EQ(format.FrameCount(), 3u);

    // With no length to measure against, the size stays unknown, and that is not an error.
    test::TrickleDevice stream(bytes);
    EXPECT_FALSE(WavFormat::Read(stream, {}, 16000).dataSizeKnown);
}

TEST(WavFormatTest, RefusesARateOfZeroWhenAnyRateIsAllowed) {
    QBuffer buffer;
    buffer.setData(WavFixture().SampleRate(0).Bytes());
    buffer.open(QIODevice::ReadOnly);
    EXPECT_THROW(WavFormat::Read(buffer, {}, std::nullopt), UnsupportedAudio);
}

}  // namespace
}  // namespace quorvel
