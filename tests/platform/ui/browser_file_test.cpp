// The read stream hands out the reader's sizes from larger chunks and keeps
// to the cap.
#include "support/event_loop.h"
#include "support/ui/memory_file.h"

#include <gmock/gmock.h>

namespace quorvel::test {
namespace {

QCoro::Task<QList<qint64>> ReadAll(platform::FileReadStream& stream, qint64 bufferSize, QByteArray* content) {
    QList<qint64> sizes;
    for (;;) {
        const auto chunk = co_await stream.ReadAsync(bufferSize);
        if (chunk.isEmpty()) break;
        sizes << chunk.size();
        content->append(chunk);
    }
    co_return sizes;
}

TEST(BrowserFileTest, ReadsInTheCallersSizesAcrossSourceChunks) {
    QByteArray content(2500, 'x');
    content[0] = 'a';
    content[2499] = 'z';
    auto file = MakeMemoryFile("a.bin", content, {}, {}, 1000);
    auto stream = file.File->OpenReadStream(10000);
    QByteArray read;
    const auto sizes = wait(ReadAll(*stream, 600, &read));
    EXPECT_EQ(read, content);
    EXPECT_EQ(sizes, (QList<qint64>{600, 400, 600, 400, 500}));
    EXPECT_EQ(file.Source->Reads(), 3);
}

TEST(BrowserFileTest, RefusesAnOversizedFileBeforeAnyByte) {
    auto file = MakeMemoryFile("big.bin", QByteArray(11, 'x'));
    EXPECT_THROW(file.File->OpenReadStream(10), platform::FileSizeLimitExceeded);
    EXPECT_EQ(file.Source->Reads(), 0);
    try {
        file.File->OpenReadStream(10);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Supplied file with size 11 bytes exceeds the maximum of 10 bytes.");
    }
}

TEST(BrowserFileTest, RejectsANonPositiveReadSize) {
    auto file = MakeMemoryFile("a.bin", "abc");
    auto stream = file.File->OpenReadStream();
    EXPECT_THROW(wait(stream->ReadAsync(0)), std::invalid_argument);
}

}  // namespace
}  // namespace quorvel::test
