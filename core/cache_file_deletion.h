#pragma once
// Deletion of the application's own files in the platform cache directory
// that never reaches outside it. Any thread.
#include <QString>

namespace quorvel {

// Deletes the file at `path` when it lies inside `cacheDirectory` (compared by
// canonical path components, so "../" and look-alike prefixes do not pass) and
// is a regular file. Errors are ignored: the file then stays. True when deleted.
bool DeleteCacheFile(const QString& cacheDirectory, const QString& path);

}  // namespace quorvel
