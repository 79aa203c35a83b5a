#pragma once
// The platform's file locations: the cache directory and the files packaged
// with the application. Immutable; safe to share between threads.
#include <QCoroTask>
#include <QIODevice>
#include <QString>

#include <memory>

namespace quorvel::platform {

class FileSystem {
public:
    // Both paths absolute; tests point them at temporary folders.
    FileSystem(QString cacheDirectory, QString packageDirectory);

    // The running application's locations: Qt's cache location for this
    // application, and the "resources" folder beside the executable.
    static const FileSystem& Current();

    const QString& CacheDirectory() const { return cacheDirectory_; }
    const QString& PackageDirectory() const { return packageDirectory_; }

    // Opens a packaged file for reading; throws FileNotFound when there is none.
    // The name is a plain file name: a path that leaves the package folder is refused.
    QCoro::Task<std::unique_ptr<QIODevice>> OpenAppPackageFileAsync(QString fileName) const;

private:
    QString cacheDirectory_;
    QString packageDirectory_;
};

}  // namespace quorvel::platform
