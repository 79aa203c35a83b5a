#pragma once
// Whether an open file is still the one at its name: another process may
// remove or replace the name while the file is open, and on Linux both
// succeed. Any thread.
#include <QByteArray>

#include <optional>

#include <sys/stat.h>

namespace quorvel {

// The status of the file open as `handle`, when `path` still names that very
// file (the name itself: a symbolic link there is not followed); none
// otherwise.
std::optional<struct stat> StatusIfStillAt(int handle, const QByteArray& path);

}  // namespace quorvel
