/*
 * Pumps the source through one buffer into a QSaveFile and commits only at the source's end; a
 * failure throws out of the loop and destroys the QSaveFile uncommitted, so an existing
 * destination keeps its old content.
 */
#include "core/atomic_file_copy.h"

#include <QSaveFile>

#include <stdexcept>
#include <vector>

namespace quorvel {

namespace {
constexpr qint64 CopyChunkBytes = 81'920;

[[noreturn]] void Fail(const QString& what, const QString& reason) {
    throw std::runtime_error((what + QStringLiteral(": ") + reason).toStdString());
}
}  // namespace

void CopyToFileAtomically(QIODevice& source, const QString& destination) {
    QSaveFile target(destination);
    if (!target.open(QIODevice::WriteOnly)) Fail(QStringLiteral("Cannot create ") + destination, target.errorString());
    std::vector<char> buffer(CopyChunkBytes);
    for (;;) {
        const qint64 read = source.read(buffer.data(), CopyChunkBytes);
        if (read < 0) Fail(QStringLiteral("Cannot read the file to copy to ") + destination, source.errorString());
        if (read == 0) break;
        if (target.write(buffer.data(), read) != read) Fail(QStringLiteral("Cannot write ") + destination, target.errorString());
    }
    // Until this rename the data is only in the temporary file; write errors held back so far also
    // surface here.
    if (!target.commit()) Fail(QStringLiteral("Cannot write ") + destination, target.errorString());
}

}  // namespace quorvel
