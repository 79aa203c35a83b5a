/*
 * Keeps the latest offer of files as path, name and size, and checks the disk again before handing
 * a path out.
 */
#include "platform/ui/native_file_registry.h"

#include <QFileInfo>

namespace quorvel::platform {

void NativeFileRegistry::Offer(const QStringList& paths) {
    entries_.clear();
    for (const auto& path : paths) {
        const QFileInfo info(path);
        if (info.isFile()) entries_.push_back({info.absoluteFilePath(), info.fileName(), info.size()});
    }
}

std::optional<QString> NativeFileRegistry::Find(const QString& name, qint64 size) const {
    for (const auto& entry : entries_) {
        if (entry.Name != name || entry.Size != size) continue;
        const QFileInfo now(entry.Path);
        // A stale entry does not end the search; another with the same name and size may still
        // fit.
        if (now.isFile() && now.size() == size) return entry.Path;
    }
    return std::nullopt;
}

}  // namespace quorvel::platform
