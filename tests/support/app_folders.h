#pragma once
// A temporary platform cache directory and package folder, removed at the end
// of the test, with the FileSystem that points at them.
#include "platform/device/file_system.h"

#include <QString>
#include <QTemporaryDir>

namespace quorvel::test {

class AppFolders {
public:
    AppFolders();

    const platform::FileSystem& FileSystem() const { return fileSystem_; }
    // The application cache folder and the model path in it (not created).
    QString CacheFolder() const;
    QString ModelPath() const;
    QString PackagedModelPath() const;

    // Copies `source` to the model path (creating the folder) or into the
    // package folder under the model's name.
    void PlaceModel(const QString& source) const;
    void PackageModel(const QString& source) const;
    // Writes `bytes` as a file at `path`, creating its folder.
    static void WriteFile(const QString& path, const QByteArray& bytes);

private:
    QTemporaryDir root_;
    platform::FileSystem fileSystem_;
};

}  // namespace quorvel::test
