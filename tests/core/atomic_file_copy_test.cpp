#include "core/atomic_file_copy.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quorvel {
namespace {

// Gives `goodBytes` bytes, then reports a read error.
class FailingDevice : public QIODevice {
public:
    explicit FailingDevice(qint64 goodBytes) : remaining_(goodBytes) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        if (remaining_ == 0) {
            setErrorString("the disk went away");
            return -1;
        }
        const qint64 count = std::min(maxSize, remaining_);
        std::fill_n(data, count, 'x');
        remaining_ -= count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 remaining_;
};

class AtomicFileCopyTest : public ::testing::Test {
protected:
    QString Target() const { return QDir(folder.path()).filePath("model.bin"); }
    QByteArray ReadTarget() const {
        QFile file(Target());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList Files() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir folder;
};

TEST_F(AtomicFileCopyTest, CopiesEveryByteAcrossChunks) {
    QByteArray bytes(3 * 81'920 + 17, '\0');
    for (int i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
    QBuffer source(&bytes);
    source.open(QIODevice::ReadOnly);
    CopyToFileAtomically(source, Target());
    EXPECT_EQ(ReadTarget(), bytes);
    EXPECT_THAT(Files(), ::testing::ElementsAre(QString("model.bin")));
}

TEST_F(AtomicFileCopyTest, FailedReadLeavesNoFileAndNoTemporaryBehind) {
    FailingDevice source(200'000);
    EXPECT_THROW(CopyToFileAtomically(source, Target()), std::runtime_error);
    EXPECT_THAT(Files(), ::testing::IsEmpty());
}

TEST_F(AtomicFileCopyTest, FailedReadKeepsAFileAlreadyThere) {
    QFile existing(Target());
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("the old model");
    existing.close();
    FailingDevice source(100);
    EXPECT_THROW(CopyToFileAtomically(source, Target()), std::runtime_error);
    EXPECT_EQ(ReadTarget(), "the old model");
    EXPECT_THAT(Files(), ::testing::ElementsAre(QString("model.bin")));
}

TEST_F(AtomicFileCopyTest, UnwritableFolderIsAnErrorNamingThePath) {
    const QString target = QDir(folder.path()).filePath("missing/model.bin");
    QBuffer source;
    source.open(QIODevice::ReadOnly);
    try {
        CopyToFileAtomically(source, target);
        FAIL() << "expected an error";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("missing/model.bin"));
    }
}

}  // namespace
}  // namespace quorvel
