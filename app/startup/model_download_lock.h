#pragma once
// One download of the speech model at a time, among all the instances that
// share a cache folder: the instance that downloads holds an advisory lock
// (flock) on a lock file beside the model, and the kernel lets go of it
// however that instance ends. Another instance waits until it is free, then
// looks at the model again. Main thread only.
//
//   auto lock = co_await AcquireModelDownloadLockAsync(modelPath, stallTime, onWait, token);
//   if (!IsWhisperModelValid(modelPath)) { lock->RemoveLeftovers(); download; }
#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace quorvel::services::model {

// How often a waiting instance tries the lock again.
inline constexpr std::chrono::milliseconds ModelDownloadLockPoll{500};

class ModelDownloadLock {
public:
    // The lock for the model at `modelPath`, or none while another holds it.
    // Throws std::runtime_error when the lock file cannot be opened.
    static std::unique_ptr<ModelDownloadLock> TryAcquire(const QString& modelPath);
    ~ModelDownloadLock();
    ModelDownloadLock(const ModelDownloadLock&) = delete;
    ModelDownloadLock& operator=(const ModelDownloadLock&) = delete;

    // Lets go of the lock and removes its file; nothing when done already.
    void Release();
    // Removes what downloads of instances that ended left beside the model.
    // Only the holder may: no other download runs meanwhile.
    void RemoveLeftovers() const;

private:
    ModelDownloadLock(QString modelPath, QString lockPath, int handle);

    QString modelPath_;
    QString lockPath_;
    int handle_;
};

// What a waiting instance sees of the download it waits for.
struct OthersDownload {
    // The size of the other instance's temporary file; none before it has one.
    std::optional<qint64> Received;
    // Nothing has grown for the stall time: the other instance may be
    // stopped or frozen, holding the lock.
    bool Stalled = false;

    bool operator==(const OthersDownload&) const = default;
};

// Takes the lock for `modelPath`; while another instance holds it, tries
// again every ModelDownloadLockPoll and calls `onWait` at first and whenever
// what it sees of the other download changes. A lock still held is never
// taken over, however long it stalls. Throws OperationCanceled when `token`
// stops while it waits, and the errors of TryAcquire.
QCoro::Task<std::unique_ptr<ModelDownloadLock>> AcquireModelDownloadLockAsync(
    QString modelPath, std::chrono::milliseconds stallTime, std::function<void(const OthersDownload&)> onWait,
    std::stop_token token);

}  // namespace quorvel::services::model
