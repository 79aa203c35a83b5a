#include "platform/device/app_info.h"

#include <QCoreApplication>

namespace quorvel::platform {

QString AppInfo::VersionString() { return QCoreApplication::applicationVersion(); }

}  // namespace quorvel::platform
