#pragma once
// Copies a chosen or dropped file into the cache, in 81,920-byte chunks, with
// a percentage and a size cap. When the file's native path is known it is read
// directly on the thread pool (fast); otherwise its bytes come through the
// file's read stream on the calling thread. Usable on its own; start it on a
// thread with an event loop (normally the main thread).
//
//   co_await ImportCopier::CopyAsync(file, destination, [](int percent) { ... });
#include "platform/ui/browser_file.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <stop_token>

namespace quorvel::components::pages {

class ImportCopier {
public:
    static constexpr qint64 MaxBytes = 1'073'741'824;
    static constexpr qint64 BufferBytes = 81'920;

    // Gets the copy's percentage (0 to 100) each time it changes, from any
    // thread; never when the file's reported size is 0 or less.
    using PercentSink = std::function<void(int percent)>;

    // Creates `destination` (truncating a file of that name) and copies the
    // file into it. A file over `maxBytes` is refused before any byte is
    // copied (FileSizeLimitExceeded), and so is one whose bytes pass it while
    // they are read. Read and write failures throw std::runtime_error. On any
    // failure `destination` is deleted, and a stop of `stop` ends the copy
    // with OperationCanceled. Returns the number of bytes copied.
    static QCoro::Task<qint64> CopyAsync(std::shared_ptr<const platform::IBrowserFile> file, QString destination,
                                         PercentSink onPercent, qint64 maxBytes = MaxBytes,
                                         std::stop_token stop = {});
};

}  // namespace quorvel::components::pages
