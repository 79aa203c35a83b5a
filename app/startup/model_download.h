#pragma once
// Downloads the speech model into place through a temporary file beside it:
// the file at the destination changes only by the final rename, after every
// byte is on disk and the length checks passed, so a failed or interrupted
// download leaves whatever was there before. Each download has a temporary
// file of its own name, and only that file is ever moved into place. Runs on
// the caller's thread (the main thread), with the disk flush on the thread
// pool.
#include "core/cache_file_ledger.h"
#include "update/http_client.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>

namespace quorvel::services::model {

// A model file shorter than this is incomplete (decimal bytes, not MiB).
inline constexpr qint64 MinimumWhisperModelBytes = 450'000'000;
inline constexpr qint64 TransferBufferBytes = 131'072;
// A download's temporary file is the model's path, a dot, a name of its own
// and this suffix.
inline constexpr auto TemporaryDownloadSuffix = ".download";

// The temporary files of downloads to `destination` that lie beside it, a
// left symbolic link included.
QStringList TemporaryDownloads(const QString& destination);

// The downloaded bytes are not a whole model: the length check or the
// minimum size failed, or the file could not be written.
class ModelDownloadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Without an announced length, the bytes received are shown in steps of this many.
inline constexpr qint64 ReceivedStepBytes = 1'000'000;

// The whole percentage shown while `received` of `announced` bytes arrived;
// it changes at most 101 times per download. Without an announced length,
// the bytes received instead, in whole steps of ReceivedStepBytes.
class DownloadProgress {
public:
    // The percentage to show after a read, or none when it is unchanged or
    // there is no announced length (none or 0).
    std::optional<int> Advance(qint64 received, std::optional<qint64> announced);
    // The byte count to show after a read when there is no announced length,
    // rounded down to a whole step; none when that is unchanged, or when a
    // length was announced.
    std::optional<qint64> AdvanceReceived(qint64 received, std::optional<qint64> announced);

private:
    int lastShown_ = -1;
    qint64 lastReceivedShown_ = -1;
};

// Throws ModelDownloadError when an announced length (> 0) differs from the
// bytes received, or when fewer than `minimumBytes` arrived, in that order.
void CheckDownloadedLength(qint64 received, std::optional<qint64> announced, qint64 minimumBytes);

struct ModelDownloadRequest {
    QUrl Url;
    // The model's final path; the temporary file lies beside it.
    QString Destination;
    qint64 MinimumBytes = MinimumWhisperModelBytes;
    // Awaited after each change of the percentage, before the next read.
    std::function<QCoro::Task<>(int percent)> OnProgress;
    // Without an announced length: awaited after each change of the bytes
    // received that are shown, before the next read.
    std::function<QCoro::Task<>(qint64 received)> OnReceived;
    // Without an announced length nothing says whether the body ended early:
    // awaited with the complete temporary file before it takes the model's
    // name; throws when it is not a whole model.
    std::function<QCoro::Task<>(QString path)> CheckUnannounced;
    // Records the temporary file as transient before it is made, so that
    // however the process ends, the end's clean-up removes it.
    std::shared_ptr<CacheFileLedger> Ledger = nullptr;
};

// GETs `request.Url` with `client` and moves the body into place. Throws the
// client's errors (a status outside 200-299 as update::HttpRequestError),
// ModelDownloadError, or OperationCanceled when `token` stops; after any
// failure no temporary file is left, and after a stop none is left from the
// moment of the stop on.
QCoro::Task<> DownloadModelAsync(const update::HttpClient& client, ModelDownloadRequest request,
                                 std::stop_token token);

}  // namespace quorvel::services::model
