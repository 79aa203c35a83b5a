/*
 * Returns the same AppInfo text as AppInfoVersionProvider, through a separate provider class.
 */
#include "app/startup/maui_installed_version_provider.h"

#include "platform/device/app_info.h"

namespace quorvel::services::updates {

QString MauiInstalledVersionProvider::GetInstalledVersion() {
    return platform::AppInfo::VersionString();
}

}  // namespace quorvel::services::updates
