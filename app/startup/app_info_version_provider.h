#pragma once
// The installed version: the application's version text, asked anew on
// every call and passed on unchanged.
#include "update/i_installed_version_provider.h"

namespace quorvel::services::updates {

class AppInfoVersionProvider : public update::IInstalledVersionProvider {
public:
    AppInfoVersionProvider() = default;

    QString GetInstalledVersion() override;
};

}  // namespace quorvel::services::updates
