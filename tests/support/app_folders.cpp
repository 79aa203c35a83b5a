/*
 * Gives a test its own cache and package folders inside a temporary directory and puts files into
 * them. The constructor creates both, and every path handed out later is derived from fileSystem_,
 * so tests and application code agree on locations. Failures to copy or write throw.
 */
#include "support/app_folders.h"

#include "core/application_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace quorvel::test {

namespace {
void CopyFile(const QString& source, const QString& target) {
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QFile::copy does not overwrite, so an earlier copy has to go first. A missing target makes
    // this fail harmlessly.
    QFile::remove(target);
    if (!QFile::copy(source, target))
        throw std::runtime_error(("Cannot copy " + source + " to " + target).toStdString());
}
}  // namespace

// root_ is declared before fileSystem_, so its path is ready for this initializer.
AppFolders::AppFolders()
    : fileSystem_(QDir(root_.path()).filePath(QStringLiteral("cache")),
                  QDir(root_.path()).filePath(QStringLiteral("package"))) {
    if (!root_.isValid()) throw std::runtime_error("Cannot create a temporary folder");
    QDir().mkpath(fileSystem_.CacheDirectory());
    QDir().mkpath(fileSystem_.PackageDirectory());
}

QString AppFolders::CacheFolder() const { return ApplicationCacheFolder(fileSystem_); }

QString AppFolders::ModelPath() const { return ApplicationModelPath(fileSystem_); }

QString AppFolders::PackagedModelPath() const {
    return QDir(fileSystem_.PackageDirectory()).filePath(QString::fromUtf8(WhisperModelFileName));
}

void AppFolders::PlaceModel(const QString& source) const { CopyFile(source, ModelPath()); }

void AppFolders::PackageModel(const QString& source) const { CopyFile(source, PackagedModelPath()); }

void AppFolders::WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error(("Cannot write " + path).toStdString());
}

}  // namespace quorvel::test
