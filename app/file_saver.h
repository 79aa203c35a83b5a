#pragma once
// The save dialog: shows the system's save dialog with a suggested file name
// and writes the bytes where the user says. Main thread only; the dialog is
// window-modal and never runs a nested event loop.
#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <exception>
#include <stop_token>

namespace quorvel {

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

class FileSaver : public IFileSaver {
public:
    // The file is written atomically: a failed write leaves any earlier file as it was.
    QCoro::Task<FileSaverResult> SaveAsync(QString fileName, QByteArray content,
                                           std::stop_token cancellationToken) override;
};

}  // namespace quorvel
