/*
 * Builds cache file names around a random identifier, and takes a chosen file's extension only if
 * it passes an ASCII check.
 */
#include "app/components/cache_files.h"

#include <QUuid>

namespace quorvel::components::pages {
namespace {

bool IsPlainAsciiAlphanumeric(QStringView text) {
    for (const QChar c : text) {
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool digit = c >= u'0' && c <= u'9';
        if (!letter && !digit) return false;
    }
    // Empty text passes the loop, so it is refused here: "talk." gets no extension.
    return !text.isEmpty();
}

}  // namespace

QString FreshCacheFileName(const QString& prefix, const QString& extension) {
    return prefix + QUuid::createUuid().toString(QUuid::WithoutBraces) + extension;
}

QString ImportExtension(const QString& fileName) {
    const auto dot = fileName.lastIndexOf(u'.');
    if (dot < 0) return QString();
    const QStringView rest = QStringView(fileName).mid(dot + 1);
    // "a.tar.gz" gives ".gz" and "Talk.MP3" gives ".MP3", case kept; "x.m-4" gives nothing.
    return IsPlainAsciiAlphanumeric(rest) ? fileName.mid(dot) : QString();
}

}  // namespace quorvel::components::pages
