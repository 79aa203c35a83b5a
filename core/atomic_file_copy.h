#pragma once
// Copies a stream into a file through a temporary file in the same folder,
// renamed into place only once every byte is written: a failed copy never
// leaves a partial file at the destination.
#include <QIODevice>
#include <QString>

namespace quorvel {

// Reads `source` from its current position to its end in chunks of at most
// 81,920 bytes. Throws std::runtime_error naming what failed; the temporary
// file is removed then. Blocking.
void CopyToFileAtomically(QIODevice& source, const QString& destination);

}  // namespace quorvel
