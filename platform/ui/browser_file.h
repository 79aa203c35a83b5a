#pragma once
// A file chosen in (or dropped on) a file input. Its bytes come from the page
// in chunks through a read stream. The size cap is enforced twice: opening
// the stream refuses a file whose reported size is over it, before any byte
// is read, and the stream fails as soon as the bytes actually read pass it.
// When the native path of the file is known (picked through the web view's
// file dialog or dropped from the desktop), NativePath() gives it, so a page
// can copy the file directly, much faster than through the bridge.
//
//   auto stream = file->OpenReadStream(1073741824);
//   for (;;) {
//       auto chunk = co_await stream->ReadAsync(81920);
//       if (chunk.isEmpty()) break;
//       ...
//   }
#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace quorvel::platform {

class FileSizeLimitExceeded : public std::runtime_error {
public:
    FileSizeLimitExceeded(qint64 size, qint64 maximum);
};

class FileReadStream {
public:
    virtual ~FileReadStream() = default;
    // Up to `maxBytes` bytes; an empty array at the end of the file.
    virtual QCoro::Task<QByteArray> ReadAsync(qint64 maxBytes) = 0;
};

class IBrowserFile {
public:
    virtual ~IBrowserFile() = default;
    virtual QString Name() const = 0;
    virtual qint64 Size() const = 0;
    virtual QString ContentType() const = 0;
    virtual std::optional<QString> NativePath() const = 0;
    // Throws FileSizeLimitExceeded when Size() is over `maxAllowedSize`.
    virtual std::unique_ptr<FileReadStream> OpenReadStream(qint64 maxAllowedSize = 512000) const = 0;
};

// Reads a byte range of the file wherever it lives (the page, memory).
class FileChunkSource {
public:
    virtual ~FileChunkSource() = default;
    // Up to `length` bytes from `offset`; fewer only at the end of the file.
    virtual QCoro::Task<QByteArray> ReadChunkAsync(qint64 offset, qint64 length) = 0;
};

class BrowserFile : public IBrowserFile {
public:
    static constexpr qint64 DefaultChunkSize = 1024 * 1024;

    BrowserFile(QString name, qint64 size, QString contentType, std::optional<QString> nativePath,
                std::shared_ptr<FileChunkSource> source, qint64 chunkSize = DefaultChunkSize);

    QString Name() const override { return name_; }
    qint64 Size() const override { return size_; }
    QString ContentType() const override { return contentType_; }
    std::optional<QString> NativePath() const override { return nativePath_; }
    std::unique_ptr<FileReadStream> OpenReadStream(qint64 maxAllowedSize = 512000) const override;

private:
    QString name_;
    qint64 size_;
    QString contentType_;
    std::optional<QString> nativePath_;
    std::shared_ptr<FileChunkSource> source_;
    qint64 chunkSize_;
};

}  // namespace quorvel::platform
