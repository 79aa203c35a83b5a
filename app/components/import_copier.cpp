/*
 * Copies a file by one of two loops and cleans up on failure. CopyAsync owns the output file; Copy
 * opens it, checks the reported size and chooses CopyNative on the thread pool or CopyStream. Both
 * loops check for a stop before each read, write the whole chunk, then add it to a PercentTracker,
 * whose byte count is also the result.
 */
#include "app/components/import_copier.h"

#include "base/errors.h"
#include "core/thread_pool_task.h"

#include <QFile>

#include <algorithm>
#include <stdexcept>

namespace quorvel::components::pages {
namespace {

// Turns copied byte counts into percentages and reports only changes.
class PercentTracker {
public:
    PercentTracker(qint64 total, ImportCopier::PercentSink sink) : total_(total), sink_(std::move(sink)) {}

    void Add(qint64 bytes) {
        copied_ += bytes;
        // The count goes on without a sink or a known size, since the loops return it and
        // CopyNative checks it against the cap.
        if (total_ <= 0 || !sink_) return;
        // With a total of 200,000 bytes, chunks of 81,920 give 8,192,000 / 200,000 = 40, then 81,
        // then 100. The minimum holds it at 100 when more bytes arrive than the reported size.
        const int percent = static_cast<int>(std::min<qint64>(100, copied_ * 100 / total_));
        if (percent == last_) return;
        last_ = percent;
        sink_(percent);
    }
    qint64 Copied() const { return copied_; }

private:
    qint64 total_;
    ImportCopier::PercentSink sink_;
    qint64 copied_ = 0;
    int last_ = 0;
};

[[noreturn]] void ThrowFileError(const char* what, const QFile& file) {
    throw std::runtime_error(std::string(what) + file.fileName().toStdString() + ": " + file.errorString().toStdString());
}

void WriteAll(QFile& out, const char* data, qint64 size) {
    // A short count is a failure too, not only -1, so a partly written chunk never passes as
    // copied.
    if (out.write(data, size) != size) ThrowFileError("Cannot write ", out);
}

// The native road: plain file reads, off the main thread.
qint64 CopyNative(QFile& in, QFile& out, PercentTracker& progress, qint64 maxBytes, std::stop_token stop) {
    if (in.size() > maxBytes) throw platform::FileSizeLimitExceeded(in.size(), maxBytes);
    QByteArray buffer(ImportCopier::BufferBytes, Qt::Uninitialized);
    for (;;) {
        if (stop.stop_requested()) throw OperationCanceled();
        const qint64 read = in.read(buffer.data(), buffer.size());
        if (read < 0) ThrowFileError("Cannot read ", in);
        if (read == 0) break;
        // Checked before the write, because the file may have grown since its size was taken; a
        // total equal to maxBytes still passes.
        if (progress.Copied() + read > maxBytes) throw platform::FileSizeLimitExceeded(progress.Copied() + read, maxBytes);
        WriteAll(out, buffer.constData(), read);
        progress.Add(read);
    }
    return progress.Copied();
}

QCoro::Task<qint64> CopyStream(const platform::IBrowserFile& file, QFile& out, PercentTracker& progress,
                               qint64 maxBytes, std::stop_token stop) {
    const auto stream = file.OpenReadStream(maxBytes);
    for (;;) {
        if (stop.stop_requested()) throw OperationCanceled();
        const QByteArray chunk = co_await stream->ReadAsync(ImportCopier::BufferBytes);
        if (chunk.isEmpty()) break;
        WriteAll(out, chunk.constData(), chunk.size());
        progress.Add(chunk.size());
    }
    co_return progress.Copied();
}

QCoro::Task<qint64> Copy(const platform::IBrowserFile& file, QFile& out, ImportCopier::PercentSink onPercent,
                         qint64 maxBytes, std::stop_token stop) {
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) ThrowFileError("Cannot create ", out);
    auto progress = std::make_shared<PercentTracker>(file.Size(), std::move(onPercent));
    // The output already exists by now, still empty; CopyAsync deletes it when this throws.
    if (file.Size() > maxBytes) throw platform::FileSizeLimitExceeded(file.Size(), maxBytes);
    if (const auto path = file.NativePath()) {
        auto in = std::make_shared<QFile>(*path);
        // A native path that cannot be opened is no error: the copy falls through to the stream.
        if (in->open(QIODevice::ReadOnly)) {
            // The worker gets everything it touches by value or shared: the
            // caller's frame stays alive only until its await returns.
            auto job = [in, &out, progress, maxBytes, stop] { return CopyNative(*in, out, *progress, maxBytes, stop); };
            co_return co_await RunOnThreadPool(std::move(job));
        }
    }
    co_return co_await CopyStream(file, out, *progress, maxBytes, stop);
}

}  // namespace

QCoro::Task<qint64> ImportCopier::CopyAsync(std::shared_ptr<const platform::IBrowserFile> file, QString destination,
                                            PercentSink onPercent, qint64 maxBytes, std::stop_token stop) {
    if (!file) throw std::invalid_argument("file");
    QFile out(destination);
    try {
        const qint64 copied = co_await Copy(*file, out, std::move(onPercent), maxBytes, std::move(stop));
        // QFile buffers writes, so a full disk may show only now; close() returns no result, so
        // the flush must come first.
        if (!out.flush()) ThrowFileError("Cannot write ", out);
        out.close();
        co_return copied;
    } catch (...) {
        out.close();
        QFile::remove(destination);
        throw;
    }
}

}  // namespace quorvel::components::pages
