#pragma once
// The workspace's own files in the platform cache directory: fresh names for
// import copies and converted audio, and deletion that never reaches outside
// the cache. Any thread.
#include <QString>

namespace quorvel::components::pages {

// `prefix`, a new random GUID (36 characters, lower case, no braces) and
// `extension`.
QString FreshCacheFileName(const QString& prefix, const QString& extension);

// The extension of a chosen file's name, from its last full stop on; empty
// when there is none, when the name ends with the full stop, or when the part
// after it is not plain ASCII letters and digits (such text never reaches the
// converter's command line as part of a file name).
QString ImportExtension(const QString& fileName);

// Deletes the file at `path` when it lies inside `cacheDirectory` (compared by
// canonical path components, so "../" and look-alike prefixes do not pass) and
// is a regular file. Errors are ignored: the file then stays. True when deleted.
bool DeleteCacheFile(const QString& cacheDirectory, const QString& path);

}  // namespace quorvel::components::pages
