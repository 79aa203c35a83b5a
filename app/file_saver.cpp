/*
 * Asks the user for a path and writes the bytes there, in a coroutine that is suspended while the
 * dialog is open. A stop request, a dismissed dialog and a failed write all come back in the
 * result's Exception rather than being thrown to the caller. FilePath is left filled only after a
 * successful write.
 */
#include "app/file_saver.h"

#include "base/errors.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <qcorosignal.h>

#include <memory>
#include <stdexcept>

namespace quorvel {
namespace {

void WriteAtomically(const QString& path, const QByteArray& content) {
    // QSaveFile collects the bytes in a temporary file that replaces the target at commit();
    // leaving by the throw before that discards it.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        throw std::runtime_error("Could not write " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    }
}

}  // namespace

QCoro::Task<platform::FileSaverResult> FileSaver::SaveAsync(QString fileName, QByteArray content,
                                                  std::stop_token cancellationToken) {
    platform::FileSaverResult result;
    if (cancellationToken.stop_requested()) {
        result.Exception = std::make_exception_ptr(OperationCanceled());
        co_return result;
    }
    auto folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A new account may have no Documents folder yet: the suggested path would
    // then point into a folder that does not exist, and the write would fail.
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    // The coroutine may resume from within the dialog's own finished signal, so the deleter leaves
    // the deletion to the event loop.
    std::unique_ptr<QFileDialog, void (*)(QFileDialog*)> dialog(
        new QFileDialog(QApplication::activeWindow(), QStringLiteral("Save"), folder),
        [](QFileDialog* d) { d->deleteLater(); });
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(QDir(folder).filePath(fileName));
    // A stop may come from any thread; the dialog is closed on the main thread.
    std::stop_callback onStop(cancellationToken, [target = QPointer<QFileDialog>(dialog.get())] {
        // Queued, so a stop that arrives before open() rejects the dialog only after it is open.
        // The pointer is tested when the call runs, as the dialog may be gone by then. The
        // rejection ends the wait below as a cancel by the user does.
        QMetaObject::invokeMethod(
            qApp, [target] { if (target) target->reject(); }, Qt::QueuedConnection);
    });
    dialog->open();
    const int answer = co_await qCoro(dialog.get(), &QDialog::finished);
    if (answer != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        result.Exception = std::make_exception_ptr(OperationCanceled());
        co_return result;
    }
    result.FilePath = dialog->selectedFiles().constFirst();
    try {
        WriteAtomically(result.FilePath, content);
    } catch (...) {
        result.Exception = std::current_exception();
        result.FilePath.clear();
    }
    co_return result;
}

}  // namespace quorvel
