/*
 * Clears a model file that could not be loaded out of the model path and words what the user is
 * told. The first rejection goes through PutRejectedModelAway, which returns a text when a new
 * download can follow and throws when the path could not be cleared. RejectDownloadedModel handles
 * the rejection of a repeated download and ends in an exception whether or not the removal worked.
 */
#include "app/startup/rejected_model.h"

#include "app/startup/startup_log.h"
#include "base/system_error.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include <unistd.h>

namespace quorvel::services::model {
namespace {

using components::pages::StartupLog;

// 0, or the errno of the failed removal.
int Remove(const QString& path) { return ::unlink(QFile::encodeName(path).constData()) == 0 ? 0 : errno; }

}  // namespace

QString PutRejectedModelAway(const QString& path, bool ownDownload) {
    const QFileInfo model(path);
    // Comes before both ways of clearing the path, because unlink and rename act on the link
    // itself: without this check a user's link would be deleted or renamed.
    if (model.isSymLink()) {
        throw std::runtime_error(
            QStringLiteral("The speech model %1 could not be loaded; it may be damaged or of another kind. It is a "
                           "link to %2, which Quorvel leaves as it is: replace that file with a working model, or "
                           "remove the link so that Quorvel downloads the model, and start Quorvel again.")
                .arg(path, model.symLinkTarget())
                .toStdString());
    }
    if (ownDownload) {
        if (const int error = Remove(path); error != 0)
            ThrowSystemError("The downloaded speech model could not be loaded, and cannot be removed: " + path, error);
        qCWarning(StartupLog).noquote() << "Removed the downloaded speech model" << path
                                        << "because it could not be loaded.";
        return QStringLiteral("The speech model just downloaded could not be loaded, so it is downloaded again.");
    }
    const QString aside = path + QString::fromLatin1(RejectedModelSuffix);
    // Both names are in one folder, so this is a rename in place and not a copy: "a.bin" becomes
    // "a.bin.unusable", and an earlier file of that name is replaced.
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
        ThrowSystemError("The speech model " + path + " could not be loaded, and cannot be moved aside", errno);
    qCWarning(StartupLog).noquote() << "Moved the speech model" << path << "to" << aside
                                    << "because it could not be loaded.";
    return QStringLiteral("The speech model in place could not be loaded, so it is downloaded again. The old file "
                          "is kept as %1.")
        .arg(aside);
}

void RejectDownloadedModel(const QString& path) {
    // The result is kept before anything is logged, and the removal is tried first, so a failure
    // only adds to the message and does not hide why the model was rejected.
    const int error = Remove(path);
    qCWarning(StartupLog).noquote() << "The speech model downloaded again cannot be loaded either:" << path;
    QString message = QStringLiteral("The speech model downloaded again could not be loaded either; the model server "
                                     "may not be sending a speech model.");
    if (error != 0) ThrowSystemError(message + " It cannot be removed: " + path, error);
    throw std::runtime_error(message.toStdString());
}

}  // namespace quorvel::services::model
