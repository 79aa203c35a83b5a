/*
 * Each directory directly under the resource folder adds one file to the icon; without directories
 * the icon stays null.
 */
#include "app/app_icon.h"

#include <QDirIterator>

namespace quorvel {

QIcon ApplicationIcon() {
    QIcon icon;
    QDirIterator sizes(QStringLiteral(":/icons/hicolor"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (sizes.hasNext()) icon.addFile(sizes.next() + QStringLiteral("/apps/quorvel.png"));
    return icon;
}

}  // namespace quorvel
