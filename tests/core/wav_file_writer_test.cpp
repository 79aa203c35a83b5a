/*
 * Checks the WAV writer by reading back the raw bytes it leaves on disk, while it is open and
 * after it has closed. While it is open the two size fields hold 0xFFFFFFFF; closing, by call or
 * by destructor, fills in the real sizes. The last test has a separate process write a file and
 * kills it, then uses the sample reader to show that a file never closed still yields its audio.
 */
#include "core/wav_file_writer.h"
#include "core/wav_sample_reader.h"
#include "wav_writer_crash_samples.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// Works at unaligned offsets. Nothing checks the length, so the caller must know that four bytes
// follow the offset.
quint32 U32At(const QByteArray& bytes, int offset) {
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}
quint16 U16At(const QByteArray& bytes, int offset) {
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

struct Layout {
    quint16 channels;
    quint32 rate;
    quint16 bits;
};

class WavFileWriterTest : public ::testing::TestWithParam<Layout> {
protected:
    // Declared before path, whose initializer asks it for the file name. Its destructor removes
    // the folder after each test.
    QTemporaryDir folder;
    QString path = folder.filePath("out.wav");
};

TEST_P(WavFileWriterTest, HeaderIsExactly44BytesOpenEndedUntilTheCloseWritesItsSizes) {
    const Layout layout = GetParam();
    // Twelve bytes make six frames in the 2-byte layouts and three in the 4-byte one, but only one
    // and a third in the 9-byte one (3 channels of 24 bits). The writer counts bytes and does not
    // insist on whole frames.
    const QByteArray samples("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c", 12);
    {
        WavFileWriter writer(path, layout.channels, layout.rate, layout.bits);
        ASSERT_TRUE(writer.open(QIODevice::WriteOnly));
        // A cut after 5 bytes falls inside a sample for 16, 24 and 32 bits, so the two writes must
        // join without padding.
        ASSERT_EQ(writer.write(samples.left(5)), 5);
        ASSERT_EQ(writer.write(samples.mid(5)), 7);
        EXPECT_EQ(writer.DataSize(), 12);
        // Before the close the data runs to the end of the file, all of it there.
        const QByteArray open = ReadAll(path);
        ASSERT_EQ(open.size(), 44 + samples.size());
        EXPECT_EQ(U32At(open, 4), 0xFFFFFFFFu);
        EXPECT_EQ(U32At(open, 40), 0xFFFFFFFFu);
        EXPECT_EQ(open.mid(44), samples);
        writer.close();
    }
    const QByteArray bytes = ReadAll(path);
    ASSERT_EQ(bytes.size(), 44 + samples.size());
    const quint16 blockAlign = layout.channels * layout.bits / 8;
    EXPECT_EQ(bytes.left(4), "RIFF");
    // The RIFF size leaves out the first 8 bytes of the file: 56 - 8 = 48, which is 36 remaining
    // header bytes and 12 of samples.
    EXPECT_EQ(U32At(bytes, 4), 36u + 12u);
    EXPECT_EQ(bytes.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(U32At(bytes, 16), 16u);
    EXPECT_EQ(U16At(bytes, 20), 1u);
    EXPECT_EQ(U16At(bytes, 22), layout.channels);
    EXPECT_EQ(U32At(bytes, 24), layout.rate);
    // For 3 channels of 24 bits at 16000 Hz a block is 9 bytes and the byte rate 144000.
    EXPECT_EQ(U32At(bytes, 28), layout.rate * blockAlign);
    EXPECT_EQ(U16At(bytes, 32), blockAlign);
    EXPECT_EQ(U16At(bytes, 34), layout.bits);
    EXPECT_EQ(bytes.mid(36, 4), "data");
    EXPECT_EQ(U32At(bytes, 40), 12u);
    EXPECT_EQ(bytes.mid(44), samples);
}

INSTANTIATE_TEST_SUITE_P(Layouts, WavFileWriterTest,
                         ::testing::Values(Layout{1, 16000, 16}, Layout{2, 44100, 8}, Layout{3, 16000, 24},
                                           Layout{1, 48000, 32}));

TEST(WavFileWriter, ANewFileReplacesAnOldOneAndAnUnclosedWriterClosesOnDestruction) {
    QTemporaryDir folder;
    const QString path = folder.filePath("out.wav");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Longer than the new file, so leftovers of the old one would show in the size: 44 + 4 = 48
    // bytes are expected below.
    old.write(QByteArray(1000, 'x'));
    old.close();
    {
        WavFileWriter writer(path, 1, 16000, 16);
        ASSERT_TRUE(writer.open(QIODevice::WriteOnly));
        writer.write(QByteArray(4, '\0'));
    }
    const QByteArray bytes = ReadAll(path);
    EXPECT_EQ(bytes.size(), 48);
    EXPECT_EQ(U32At(bytes, 40), 4u);
}

TEST(WavFileWriter, RefusesToOpenWhereNoFileCanBeMadeOrForReading) {
    QTemporaryDir folder;
    WavFileWriter missingFolder(folder.filePath("no/such/folder.wav"), 1, 16000, 16);
    EXPECT_FALSE(missingFolder.open(QIODevice::WriteOnly));
    EXPECT_FALSE(missingFolder.errorString().isEmpty());
    WavFileWriter reading(folder.filePath("a.wav"), 1, 16000, 16);
    EXPECT_FALSE(reading.open(QIODevice::ReadOnly));
}

// A recording process killed while the file is open: the reader gets every
// whole sample it wrote.
TEST(WavFileWriter, AFileLeftOpenByAKilledProcessReadsBackAsTheAudioItHolds) {
    QTemporaryDir folder;
    const QString path = folder.filePath("cut-short.wav");
    // The helper writes 80,000 bytes of samples and one stray byte, in pieces of up to 999. That
    // half sample must not appear in the count below.
    constexpr int written = 40'000;
    QProcess writer;
    writer.start(QStringLiteral(QUORVEL_WAV_WRITER_CRASH_HELPER), {path, QString::number(written)});
    ASSERT_TRUE(writer.waitForStarted(60'000)) << writer.errorString().toStdString();
    while (!writer.canReadLine() && writer.state() == QProcess::Running) writer.waitForReadyRead(60'000);
    // The helper prints this line only after its last write, so the kill cannot come before the
    // data was handed over.
    ASSERT_EQ(writer.readLine().trimmed(), "written") << writer.readAllStandardError().toStdString();
    writer.kill();
    ASSERT_TRUE(writer.waitForFinished(60'000));
    // A normal exit would have run the writer's destructor and filled in the sizes. Only a killed
    // process leaves them open.
    ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto samples = WavSampleReader::ReadSamples(file, {});
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(written));
    for (int i = 0; i < written; ++i)
        ASSERT_EQ(samples[i], static_cast<float>(test::CrashSample(i)) / 32768.0f) << "sample " << i;
}

}  // namespace
}  // namespace quorvel
