/*
 * Holds the base and current addresses; NavigateTo and NotifyLocationChanged both pass through
 * Resolve, store the result and emit LocationChanged, differing only in the history flag.
 */
#include "platform/ui/navigation_manager.h"

#include <stdexcept>

namespace quorvel::platform {

NavigationManager::NavigationManager(const QString& baseUri, QObject* parent)
    : QObject(parent), base_(baseUri), current_(baseUri) {
    // The final slash keeps the prefix test in Resolve on whole segments: with base path /ui/,
    // /uix is outside.
    if (!base_.isValid() || base_.isRelative() || !base_.path().endsWith(u'/'))
        throw std::invalid_argument("baseUri must be absolute and end with '/'");
}

QUrl NavigationManager::Resolve(const QString& uri) const {
    const QUrl target(uri);
    if (!target.isValid()) throw std::invalid_argument("uri is not a valid address: " + uri.toStdString());
    // The leading slash is dropped so that "/about" stays below a base path such as /ui/, giving
    // /ui/about.
    QUrl resolved = target.isRelative() ? base_.resolved(QUrl(uri.startsWith(u'/') ? uri.mid(1) : uri)) : target;
    if (resolved.scheme() != base_.scheme() || resolved.authority() != base_.authority() ||
        !resolved.path().startsWith(base_.path()))
        throw std::invalid_argument("uri is outside the application: " + uri.toStdString());
    return resolved;
}

QString NavigationManager::ToBaseRelativePath(const QString& uri) const {
    return Resolve(uri).path().mid(base_.path().size());
}

void NavigationManager::NavigateTo(const QString& uri) {
    // A throw here leaves current_ unchanged and emits nothing.
    current_ = Resolve(uri);
    emit LocationChanged(current_.toString(), true);
}

void NavigationManager::NotifyLocationChanged(const QString& uri) {
    current_ = Resolve(uri);
    emit LocationChanged(current_.toString(), false);
}

}  // namespace quorvel::platform
