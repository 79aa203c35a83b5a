#pragma once
// Browser files held in memory, for tests of file inputs. The reported size
// may differ from the content, to test a size cap against the bytes read.
#include "platform/ui/browser_file.h"

namespace quorvel::test {

class MemoryFileSource : public platform::FileChunkSource {
public:
    explicit MemoryFileSource(QByteArray content) : content_(std::move(content)) {}

    QCoro::Task<QByteArray> ReadChunkAsync(qint64 offset, qint64 length) override;
    // How many chunk reads reached the source.
    int Reads() const { return reads_; }

private:
    QByteArray content_;
    int reads_ = 0;
};

struct MemoryFile {
    std::shared_ptr<MemoryFileSource> Source;
    std::shared_ptr<platform::IBrowserFile> File;
};

MemoryFile MakeMemoryFile(const QString& name, QByteArray content, std::optional<qint64> reportedSize = {},
                          std::optional<QString> nativePath = {}, qint64 chunkSize = 64 * 1024);

}  // namespace quorvel::test
