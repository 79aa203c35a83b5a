#include "platform/device/file_system.h"

#include "base/errors.h"
#include "support/event_loop.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorvel::platform {
namespace {

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        QFile file(packages_.filePath("about.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("hello");
    }
    QTemporaryDir packages_;
    FileSystem fileSystem_{"/tmp/cache", packages_.path()};
};

TEST_F(FileSystemTest, OpensPackagedFileForReading) {
    auto stream = test::wait(fileSystem_.OpenAppPackageFileAsync("about.txt"));
    EXPECT_EQ(stream->readAll(), "hello");
}

TEST_F(FileSystemTest, MissingPackagedFileIsFileNotFound) {
    EXPECT_THROW(test::wait(fileSystem_.OpenAppPackageFileAsync("missing.txt")), FileNotFound);
}

TEST_F(FileSystemTest, NamesThatLeaveThePackageFolderAreRefused) {
    for (const char* name : {"", ".", "..", "../about.txt", "sub/about.txt", "/etc/passwd"}) {
        EXPECT_THROW(test::wait(fileSystem_.OpenAppPackageFileAsync(name)), std::invalid_argument)
            << name;
    }
}

}  // namespace
}  // namespace quorvel::platform
