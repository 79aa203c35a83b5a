#include "app/components/cache_files.h"

#include <QUuid>

#include <filesystem>
#include <system_error>

namespace quorvel::components::pages {
namespace {

namespace fs = std::filesystem;

bool IsPlainAsciiAlphanumeric(QStringView text) {
    for (const QChar c : text) {
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool digit = c >= u'0' && c <= u'9';
        if (!letter && !digit) return false;
    }
    return !text.isEmpty();
}

// True when `path` has every component of `folder` first and at least one more.
bool IsStrictlyInside(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) continue;  // a trailing separator
        if (p == path.end() || *p != *f) return false;
    }
    return p != path.end();
}

}  // namespace

QString FreshCacheFileName(const QString& prefix, const QString& extension) {
    return prefix + QUuid::createUuid().toString(QUuid::WithoutBraces) + extension;
}

QString ImportExtension(const QString& fileName) {
    const auto dot = fileName.lastIndexOf(u'.');
    if (dot < 0) return QString();
    const QStringView rest = QStringView(fileName).mid(dot + 1);
    return IsPlainAsciiAlphanumeric(rest) ? fileName.mid(dot) : QString();
}

bool DeleteCacheFile(const QString& cacheDirectory, const QString& path) {
    if (path.trimmed().isEmpty() || cacheDirectory.trimmed().isEmpty()) return false;
    std::error_code error;
    const auto file = fs::weakly_canonical(fs::path(path.toStdU16String()), error);
    if (error) return false;
    const auto folder = fs::weakly_canonical(fs::path(cacheDirectory.toStdU16String()), error);
    if (error || !IsStrictlyInside(file, folder)) return false;
    if (!fs::is_regular_file(file, error)) return false;
    return fs::remove(file, error);
}

}  // namespace quorvel::components::pages
