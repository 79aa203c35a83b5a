#include "core/wav_file_writer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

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
    QTemporaryDir folder;
    QString path = folder.filePath("out.wav");
};

TEST_P(WavFileWriterTest, HeaderIsExactly44BytesAndItsSizesArePatchedOnClose) {
    const Layout layout = GetParam();
    const QByteArray samples("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c", 12);
    {
        WavFileWriter writer(path, layout.channels, layout.rate, layout.bits);
        ASSERT_TRUE(writer.open(QIODevice::WriteOnly));
        // Before the close the sizes say nothing has been written.
        const QByteArray header = ReadAll(path);
        ASSERT_EQ(header.size(), 44);
        EXPECT_EQ(U32At(header, 40), 0u);
        ASSERT_EQ(writer.write(samples.left(5)), 5);
        ASSERT_EQ(writer.write(samples.mid(5)), 7);
        EXPECT_EQ(writer.DataSize(), 12);
        writer.close();
    }
    const QByteArray bytes = ReadAll(path);
    ASSERT_EQ(bytes.size(), 44 + samples.size());
    const quint16 blockAlign = layout.channels * layout.bits / 8;
    EXPECT_EQ(bytes.left(4), "RIFF");
    EXPECT_EQ(U32At(bytes, 4), 36u + 12u);
    EXPECT_EQ(bytes.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(U32At(bytes, 16), 16u);
    EXPECT_EQ(U16At(bytes, 20), 1u);
    EXPECT_EQ(U16At(bytes, 22), layout.channels);
    EXPECT_EQ(U32At(bytes, 24), layout.rate);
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

}  // namespace
}  // namespace quorvel
