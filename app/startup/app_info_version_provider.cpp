/*
 * Answers the version query from platform::AppInfo and keeps no state between calls.
 */
#include "app/startup/app_info_version_provider.h"

#include "platform/device/app_info.h"

namespace quorvel::services::updates {

QString AppInfoVersionProvider::GetInstalledVersion() {
    return platform::AppInfo::VersionString();
}

}  // namespace quorvel::services::updates
