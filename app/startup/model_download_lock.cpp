/*
 * Takes a non-blocking flock on a file named after the model path, and lets a coroutine poll until
 * that lock is free or the caller cancels. The object TryAcquire returns owns the open descriptor,
 * and its destructor ends the hold. As a holder deletes the lock file on letting go, taking and
 * letting go both check that the open descriptor is still the file at the path. A waiter learns
 * about the other download only from the temporary files beside the model.
 */
#include "app/startup/model_download_lock.h"

#include "app/startup/model_download.h"
#include "app/startup/startup_log.h"
#include "base/errors.h"
#include "base/system_error.h"
#include "core/file_identity.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quorvel::services::model {
namespace {

using components::pages::StartupLog;

constexpr auto LockSuffix = ".lock";

// No temporary file gives none, which differs from a file of 0 bytes, so the waiter sees the
// file's appearance as a change.
std::optional<qint64> NewestTemporarySize(const QString& modelPath) {
    std::optional<QFileInfo> newest;
    for (const QString& path : TemporaryDownloads(modelPath)) {
        const QFileInfo file(path);
        if (!newest || file.lastModified() > newest->lastModified()) newest = file;
    }
    return newest ? std::optional<qint64>(newest->size()) : std::nullopt;
}

}  // namespace

ModelDownloadLock::ModelDownloadLock(QString modelPath, QString lockPath, int handle)
    : modelPath_(std::move(modelPath)), lockPath_(std::move(lockPath)), handle_(handle) {}

std::unique_ptr<ModelDownloadLock> ModelDownloadLock::TryAcquire(const QString& modelPath) {
    const QString lockPath = modelPath + QString::fromLatin1(LockSuffix);
    const QByteArray native = QFile::encodeName(lockPath);
    // A holder removes the file as it lets go: a lock taken on the file it
    // just removed holds nothing, so it is taken again on the new one.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // An flock belongs to the open file description, so without O_CLOEXEC a program started
        // from here could inherit the descriptor and keep the lock. O_NOFOLLOW makes the open fail
        // on a symbolic link instead of locking its target.
        const int handle = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (handle < 0) ThrowSystemError("Cannot open " + lockPath, errno);
        if (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
            // Kept at once, because close may overwrite errno.
            const int error = errno;
            ::close(handle);
            if (error == EWOULDBLOCK) return nullptr;
            ThrowSystemError("Cannot lock " + lockPath, error);
        }
        if (StatusIfStillAt(handle, native))
            return std::unique_ptr<ModelDownloadLock>(new ModelDownloadLock(modelPath, lockPath, handle));
        ::close(handle);
    }
    // Three lost races count as a held lock: the caller gets null and may try again later.
    return nullptr;
}

ModelDownloadLock::~ModelDownloadLock() { Release(); }

void ModelDownloadLock::Release() {
    if (handle_ < 0) return;
    // Removed while still held, so that no one takes a lock on it afterwards.
    const QByteArray native = QFile::encodeName(lockPath_);
    if (StatusIfStillAt(handle_, native)) ::unlink(native.constData());
    ::close(handle_);
    // Marks the lock as let go, so the destructor after an explicit Release does not close a
    // descriptor number that may since belong to another file.
    handle_ = -1;
}

void ModelDownloadLock::RemoveLeftovers() const {
    for (const QString& path : TemporaryDownloads(modelPath_)) {
        QFile leftover(path);
        if (leftover.remove())
            qCInfo(StartupLog).noquote() << "Removed" << path << "left by a download that did not finish.";
        else
            qCWarning(StartupLog).noquote() << "Cannot remove" << path << "left by a download that did not finish:"
                                            << leftover.errorString();
    }
}

QCoro::Task<std::unique_ptr<ModelDownloadLock>> AcquireModelDownloadLockAsync(
    QString modelPath, std::chrono::milliseconds stallTime, std::function<void(const OthersDownload&)> onWait,
    std::stop_token token) {
    auto lock = ModelDownloadLock::TryAcquire(modelPath);
    std::optional<OthersDownload> shown;
    std::optional<qint64> lastSize;
    QElapsedTimer sinceGrowth;
    sinceGrowth.start();
    while (!lock) {
        // The newest temporary file is the other download's; older ones are
        // left by instances that ended.
        const std::optional<qint64> size = NewestTemporarySize(modelPath);
        // A new file counts as much as a grown one.
        if (size != lastSize) sinceGrowth.restart();
        lastSize = size;
        const OthersDownload seen{size, sinceGrowth.elapsed() >= stallTime.count()};
        if (!shown) qCInfo(StartupLog) << "Another instance is downloading the speech model; this one waits for it.";
        if (seen != shown) {
            // Warns on the change into a stall, not at each poll during it; a download that grows
            // and stalls again is warned about again.
            if (seen.Stalled && !(shown && shown->Stalled))
                qCWarning(StartupLog).noquote() << "The download that this instance waits for has not grown for"
                                                << stallTime.count() << "ms.";
            shown = seen;
            if (onWait) onWait(seen);
        }
        co_await QCoro::sleepFor(ModelDownloadLockPoll);
        // Looked at after the sleep and before the next try, so a cancelled waiter does not take
        // the lock; noticing the stop can take a whole poll interval.
        if (token.stop_requested()) throw OperationCanceled();
        lock = ModelDownloadLock::TryAcquire(modelPath);
    }
    co_return lock;
}

}  // namespace quorvel::services::model
