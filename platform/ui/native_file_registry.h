#pragma once
// Remembers the native paths of the files the user last picked in the web
// view's file dialog or dropped on it, so that the file input's files can
// report where they live. A file is matched by name and size, and only while
// the file at that path still has that size. Main thread only.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace quorvel::platform {

class NativeFileRegistry {
public:
    // Replaces what was remembered with these local files.
    void Offer(const QStringList& paths);
    std::optional<QString> Find(const QString& name, qint64 size) const;

private:
    struct Entry {
        QString Path;
        QString Name;
        qint64 Size;
    };
    std::vector<Entry> entries_;
};

}  // namespace quorvel::platform
