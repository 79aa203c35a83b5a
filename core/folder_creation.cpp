#include "core/folder_creation.h"

#include "base/system_error.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <sys/stat.h>

namespace quorvel {
namespace {

bool IsFolder(const QByteArray& path) {
    struct stat status {};
    return ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

void CreateFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(QDir::cleanPath(QDir(path).absolutePath()));
    if (IsFolder(native)) return;
    // One level at a time from the top, so the level that fails gives its reason.
    int error = 0;
    for (qsizetype end = native.indexOf('/', 1);; end = native.indexOf('/', end + 1)) {
        const QByteArray level = end < 0 ? native : native.left(end);
        const int made = ::mkdir(level.constData(), 0777) == 0 ? 0 : errno;
        error = made == 0 || IsFolder(level) ? 0 : made;
        // A file in the way fails the next level, or the last one.
        if (end < 0 || (error != 0 && error != EEXIST)) break;
    }
    if (error != 0) ThrowSystemError("Cannot create the folder " + path, error);
}

}  // namespace quorvel
