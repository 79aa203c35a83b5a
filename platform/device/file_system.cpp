#include "platform/device/file_system.h"

#include "base/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <stdexcept>

namespace quorvel::platform {

FileSystem::FileSystem(QString cacheDirectory, QString packageDirectory)
    : cacheDirectory_(std::move(cacheDirectory)), packageDirectory_(std::move(packageDirectory)) {}

const FileSystem& FileSystem::Current() {
    static const FileSystem current(
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("resources")));
    return current;
}

QCoro::Task<std::unique_ptr<QIODevice>> FileSystem::OpenAppPackageFileAsync(QString fileName) const {
    if (fileName.isEmpty() || QFileInfo(fileName).fileName() != fileName || fileName == u".." ||
        fileName == u".")
        throw std::invalid_argument("fileName must name a file, not a path: " + fileName.toStdString());
    auto file = std::make_unique<QFile>(QDir(packageDirectory_).filePath(fileName));
    if (!file->open(QIODevice::ReadOnly))
        throw FileNotFound("No packaged file named " + fileName.toStdString() + ": " +
                           file->errorString().toStdString());
    co_return file;
}

}  // namespace quorvel::platform
