#pragma once
// The save dialog's contract: the pages that save ask for it, the
// application provides the system's dialog, tests a scripted one.
#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <exception>
#include <stop_token>

namespace quorvel::platform {

// Either the saved file's path or the error; a dismissed dialog (or a
// cancellation) is an OperationCanceled error.
struct FileSaverResult {
    QString FilePath;
    std::exception_ptr Exception;

    bool IsSuccessful() const { return !Exception; }
};

class IFileSaver {
public:
    virtual ~IFileSaver() = default;
    virtual QCoro::Task<FileSaverResult> SaveAsync(QString fileName, QByteArray content,
                                                   std::stop_token cancellationToken) = 0;
};

}  // namespace quorvel::platform
