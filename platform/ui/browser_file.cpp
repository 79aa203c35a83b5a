#include "platform/ui/browser_file.h"

#include <algorithm>

namespace quorvel::platform {
namespace {

// Fetches large chunks from the source and hands them out in the sizes the
// reader asks for, so a page's small buffer does not mean many round trips.
// The next chunk is requested as soon as one arrives: the page reads it
// while the reader works through the current one.
class ChunkedReadStream : public FileReadStream {
public:
    ChunkedReadStream(std::shared_ptr<FileChunkSource> source, qint64 maximum, qint64 chunkSize)
        : source_(std::move(source)), maximum_(maximum), chunkSize_(chunkSize) {}

    QCoro::Task<QByteArray> ReadAsync(qint64 maxBytes) override {
        if (maxBytes <= 0) throw std::invalid_argument("maxBytes must be positive");
        if (position_ == buffer_.size() && !atEnd_) {
            auto pending = next_ ? std::move(*next_) : source_->ReadChunkAsync(offset_, chunkSize_);
            next_.reset();
            buffer_ = co_await std::move(pending);
            position_ = 0;
            offset_ += buffer_.size();
            atEnd_ = buffer_.size() < chunkSize_;
            if (offset_ > maximum_) throw FileSizeLimitExceeded(offset_, maximum_);
            if (!atEnd_) next_.emplace(source_->ReadChunkAsync(offset_, chunkSize_));
        }
        const auto count = std::min<qint64>(maxBytes, buffer_.size() - position_);
        QByteArray part = buffer_.mid(position_, count);
        position_ += count;
        co_return part;
    }

private:
    std::shared_ptr<FileChunkSource> source_;
    qint64 maximum_;
    qint64 chunkSize_;
    std::optional<QCoro::Task<QByteArray>> next_;
    QByteArray buffer_;
    qint64 position_ = 0;
    qint64 offset_ = 0;
    bool atEnd_ = false;
};

}  // namespace

FileSizeLimitExceeded::FileSizeLimitExceeded(qint64 size, qint64 maximum)
    : std::runtime_error("Supplied file with size " + std::to_string(size) + " bytes exceeds the maximum of " +
                         std::to_string(maximum) + " bytes.") {}

BrowserFile::BrowserFile(QString name, qint64 size, QString contentType, std::optional<QString> nativePath,
                         std::shared_ptr<FileChunkSource> source, qint64 chunkSize)
    : name_(std::move(name)),
      size_(size),
      contentType_(std::move(contentType)),
      nativePath_(std::move(nativePath)),
      source_(std::move(source)),
      chunkSize_(chunkSize) {
    if (!source_) throw std::invalid_argument("source");
    if (chunkSize_ <= 0) throw std::invalid_argument("chunkSize must be positive");
}

std::unique_ptr<FileReadStream> BrowserFile::OpenReadStream(qint64 maxAllowedSize) const {
    if (size_ > maxAllowedSize) throw FileSizeLimitExceeded(size_, maxAllowedSize);
    return std::make_unique<ChunkedReadStream>(source_, maxAllowedSize, chunkSize_);
}

}  // namespace quorvel::platform
