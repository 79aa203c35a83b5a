/*
 * Serves file chunks from a byte array and builds the browser file around that source.
 */
#include "support/ui/memory_file.h"

namespace quorvel::test {

QCoro::Task<QByteArray> MemoryFileSource::ReadChunkAsync(qint64 offset, qint64 length) {
    // Reads past the end count too; mid then gives an empty array.
    ++reads_;
    co_return content_.mid(offset, length);
}

MemoryFile MakeMemoryFile(const QString& name, QByteArray content, std::optional<qint64> reportedSize,
                          std::optional<QString> nativePath, qint64 chunkSize) {
    // Taken before the next statement moves the content away.
    const auto size = reportedSize.value_or(content.size());
    auto source = std::make_shared<MemoryFileSource>(std::move(content));
    auto file = std::make_shared<platform::BrowserFile>(name, size, QStringLiteral("application/octet-stream"),
                                                        std::move(nativePath), source, chunkSize);
    return {source, file};
}

}  // namespace quorvel::test
