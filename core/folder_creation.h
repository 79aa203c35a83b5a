#pragma once
// Making a folder with its missing parents, failing with the system's reason
// (QDir::mkpath gives none). Any thread.
#include <QString>

namespace quorvel {

// Creates `path` and any missing parent folders; nothing when it is a folder
// already. Throws std::runtime_error "Cannot create the folder <path>: <reason>".
void CreateFolder(const QString& path);

}  // namespace quorvel
