#pragma once
// Names of the workspace's own files in the platform cache directory: fresh
// names for import copies and converted audio. Any thread.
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

}  // namespace quorvel::components::pages
