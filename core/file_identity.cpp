/*
 * Compares inode and device together, because an inode number is unique only within one file
 * system; a failed status call gives none.
 */
#include "core/file_identity.h"

namespace quorvel {

std::optional<struct stat> StatusIfStillAt(int handle, const QByteArray& path) {
    struct stat opened {};
    struct stat named {};
    if (::fstat(handle, &opened) != 0 || ::lstat(path.constData(), &named) != 0 || opened.st_ino != named.st_ino ||
        opened.st_dev != named.st_dev)
        return std::nullopt;
    return opened;
}

}  // namespace quorvel
