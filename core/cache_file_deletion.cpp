/*
 * Deletes a file only after both paths are resolved to canonical form, so that symbolic links and
 * ".." are settled before the folder check.
 */
#include "core/cache_file_deletion.h"

#include <filesystem>
#include <system_error>

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// True when `path` has every component of `folder` first and at least one more.
bool IsStrictlyInside(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) continue;  // a trailing separator
        // Whole components are compared: /a/cache2/x fails against /a/cache at "cache2", where a
        // plain string prefix would match.
        if (p == path.end() || *p != *f) return false;
    }
    // False for the folder itself, which has no component left over.
    return p != path.end();
}

}  // namespace

bool DeleteCacheFile(const QString& cacheDirectory, const QString& path) {
    if (path.trimmed().isEmpty() || cacheDirectory.trimmed().isEmpty()) return false;
    std::error_code error;
    const auto file = fs::weakly_canonical(fs::path(path.toStdU16String()), error);
    if (error) return false;
    const auto folder = fs::weakly_canonical(fs::path(cacheDirectory.toStdU16String()), error);
    if (error || !IsStrictlyInside(file, folder)) return false;
    // weakly_canonical accepts a path whose last parts don't exist, so a file already gone ends
    // here.
    if (!fs::is_regular_file(file, error)) return false;
    return fs::remove(file, error);
}

}  // namespace quorvel
