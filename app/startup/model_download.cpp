#include "app/startup/model_download.h"

#include "base/errors.h"
#include "core/descriptor_write.h"
#include "core/file_identity.h"
#include "core/thread_pool_task.h"
#include "update/http_errors.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace quorvel::services::model {
namespace {

using namespace std::chrono_literals;

constexpr qint64 YieldEveryMs = 10;
// The disk is asked to start writing each stretch of this many bytes once
// it is written.
constexpr qint64 WritebackWindowBytes = 8 << 20;

// Three fixed pieces of 47 characters with the two byte counts between them.
QString LengthMismatchMessage(qint64 received, qint64 announced) {
    return QStringLiteral("The model download received %1 bytes instead of %2.").arg(received).arg(announced);
}

constexpr auto TooSmallMessage = "The downloaded file is too small to be a complete speech model.";

[[noreturn]] void FailToWrite(const QString& path, const QString& reason) {
    throw ModelDownloadError(QStringLiteral("Cannot write %1: %2").arg(path, reason).toStdString());
}

// The temporary file, removed when the download ends without being moved
// into place. Whatever else comes to stand at its path is never touched.
class TemporaryDownloadFile {
public:
    explicit TemporaryDownloadFile(QString path) : file_(std::move(path)) {}
    ~TemporaryDownloadFile() {
        if (pending_.isValid()) pending_.waitForFinished();
        if (!moved_) Remove();
    }

    void Remove() {
        if (IsAtItsPath()) QFile::remove(file_.fileName());
    }

    QString Path() const { return file_.fileName(); }

    // NewOnly: whatever still stands at the path, a symbolic link
    // included, is refused rather than written through.
    void Create() {
        if (!file_.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            FailToWrite(file_.fileName(), file_.errorString());
    }

    // Writes on the thread pool, one at a time, while the next piece is
    // read: a disk that holds writers back must not stall this thread.
    QCoro::Task<> WriteAsync(QByteArray bytes) {
        co_await WaitForWriteAsync();
        const int handle = file_.handle();
        const qint64 writebackFrom = writebackFrom_;
        written_ += bytes.size();
        const qint64 writebackTo = written_ - writebackFrom >= WritebackWindowBytes ? written_ : writebackFrom;
        writebackFrom_ = writebackTo;
        pending_ = QtConcurrent::run([handle, bytes, writebackFrom, writebackTo] {
            const int error = WriteAll(handle, bytes);
            // The disk works while the rest arrives, instead of on the whole
            // file in the flush before the rename. Only a hint: that flush
            // still says whether every byte is on disk.
            if (error == 0 && writebackTo > writebackFrom)
                ::sync_file_range(handle, writebackFrom, writebackTo - writebackFrom, SYNC_FILE_RANGE_WRITE);
            return error;
        });
    }

    QCoro::Task<> WaitForWriteAsync() {
        if (!pending_.isValid()) co_return;
        auto pending = std::exchange(pending_, QFuture<int>());
        const int error = co_await pending;
        if (error != 0) FailToWrite(file_.fileName(), QString::fromLocal8Bit(std::strerror(error)));
    }

    // Every byte on disk before the rename, so a crash right after it
    // cannot leave a model of the right name with missing contents.
    QCoro::Task<> FlushToDiskAsync() {
        const int handle = file_.handle();
        auto sync = [handle] { return ::fsync(handle) == 0 ? 0 : errno; };
        const int error = co_await RunOnThreadPool(std::move(sync));
        if (error != 0) FailToWrite(file_.fileName(), QString::fromLocal8Bit(std::strerror(error)));
    }

    // Only the file this download wrote goes into place: not one put at its
    // name by anyone else since.
    void MoveTo(const QString& destination) {
        if (!IsAtItsPath()) {
            throw ModelDownloadError(
                QStringLiteral("The downloaded file %1 was removed or replaced before it was complete.")
                    .arg(file_.fileName())
                    .toStdString());
        }
        // rename() replaces the destination in one step; a symbolic link
        // there is replaced itself, its target is left alone. The file stays
        // open until then, so that a failure still knows it to remove it.
        if (std::rename(QFile::encodeName(file_.fileName()).constData(), QFile::encodeName(destination).constData()) !=
            0) {
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            throw ModelDownloadError(
                QStringLiteral("Cannot move %1 to %2: %3").arg(file_.fileName(), destination, reason).toStdString());
        }
        moved_ = true;
        file_.close();
    }

private:
    // The file this download writes is still the one at its path.
    bool IsAtItsPath() const {
        return file_.isOpen() && StatusIfStillAt(file_.handle(), QFile::encodeName(file_.fileName()));
    }


    QFile file_;
    QFuture<int> pending_;
    qint64 written_ = 0;
    qint64 writebackFrom_ = 0;
    bool moved_ = false;
};

// A name no other download has: the file is created only if nothing is there.
QString NewTemporaryPath(const QString& destination) {
    return QStringLiteral("%1.%2%3")
        .arg(destination)
        .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'))
        .arg(QString::fromLatin1(TemporaryDownloadSuffix));
}

}  // namespace

QStringList TemporaryDownloads(const QString& destination) {
    const QFileInfo model(destination);
    const QString prefix = model.fileName() + QLatin1Char('.');
    QStringList paths;
    const QDir folder = model.dir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::System | QDir::Hidden)) {
        if (name.startsWith(prefix) && name.endsWith(QString::fromLatin1(TemporaryDownloadSuffix)))
            paths << folder.filePath(name);
    }
    return paths;
}

std::optional<int> DownloadProgress::Advance(qint64 received, std::optional<qint64> announced) {
    if (!announced || *announced <= 0) return std::nullopt;
    const auto percent = static_cast<int>(std::min<qint64>(100, received * 100 / *announced));
    if (percent == lastShown_) return std::nullopt;
    lastShown_ = percent;
    return percent;
}

std::optional<qint64> DownloadProgress::AdvanceReceived(qint64 received, std::optional<qint64> announced) {
    if (announced && *announced > 0) return std::nullopt;
    const qint64 shown = received / ReceivedStepBytes * ReceivedStepBytes;
    if (shown == lastReceivedShown_) return std::nullopt;
    lastReceivedShown_ = shown;
    return shown;
}

void CheckDownloadedLength(qint64 received, std::optional<qint64> announced, qint64 minimumBytes) {
    if (announced && *announced > 0 && received != *announced)
        throw ModelDownloadError(LengthMismatchMessage(received, *announced).toStdString());
    if (received < minimumBytes) throw ModelDownloadError(TooSmallMessage);
}

QCoro::Task<> DownloadModelAsync(const update::HttpClient& client, ModelDownloadRequest request,
                                 std::stop_token token) {
    TemporaryDownloadFile temporary(NewTemporaryPath(request.Destination));
    // A stop removes the partial file at once, in the stopping call: when the
    // application ends, this coroutine never runs again.
    std::stop_callback removeOnStop(token, [&temporary] { temporary.Remove(); });
    auto response = co_await client.GetAsync(request.Url, {}, token);
    const int status = response->StatusCode();
    if (status < 200 || status > 299) {
        const QString message =
            response->UnfollowedRedirect()
                ? QStringLiteral("The model server answered with a redirect (status %1) that is not followed: %2.")
                      .arg(status)
                      .arg(*response->UnfollowedRedirect())
                : QStringLiteral("The model server answered with status %1, not a success.").arg(status);
        throw update::HttpRequestError(message.toStdString());
    }
    const std::optional<qint64> announced = response->ContentLength();
    if (token.stop_requested()) throw OperationCanceled();
    if (request.Ledger) request.Ledger->Own(temporary.Path(), CacheFileLedger::Kind::Transient);
    temporary.Create();
    DownloadProgress progress;
    qint64 received = 0;
    QElapsedTimer sinceYield;
    sinceYield.start();
    for (;;) {
        // A fast server keeps the body coming without a pause; the window
        // (and the web view, whose browser side runs on this thread) must
        // still get its turns.
        if (sinceYield.elapsed() >= YieldEveryMs) {
            co_await QCoro::sleepFor(0ms);
            sinceYield.restart();
        }
        const QByteArray piece = co_await response->ReadSomeAsync(token);
        if (piece.isEmpty()) break;
        co_await temporary.WriteAsync(piece);
        received += piece.size();
        if (const auto percent = progress.Advance(received, announced); percent && request.OnProgress)
            co_await request.OnProgress(*percent);
        if (const auto shown = progress.AdvanceReceived(received, announced); shown && request.OnReceived)
            co_await request.OnReceived(*shown);
        if (token.stop_requested()) throw OperationCanceled();
    }
    response.reset();
    co_await temporary.WaitForWriteAsync();
    CheckDownloadedLength(received, announced, request.MinimumBytes);
    co_await temporary.FlushToDiskAsync();
    if ((!announced || *announced <= 0) && request.CheckUnannounced) {
        // Named first: see the GCC 12 note in platform/device/main_thread.h.
        auto checking = request.CheckUnannounced(temporary.Path());
        co_await std::move(checking);
    }
    if (token.stop_requested()) throw OperationCanceled();
    temporary.MoveTo(request.Destination);
}

}  // namespace quorvel::services::model
