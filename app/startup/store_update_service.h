#pragma once
// The update check of an edition distributed through an application store:
// it asks no release service and always answers up to date. Not registered
// by this application's composition root.
#include "update/i_installed_version_provider.h"
#include "update/i_update_service.h"

#include <memory>

namespace quorvel::services::updates {

class StoreUpdateService : public update::IUpdateService {
public:
    explicit StoreUpdateService(std::shared_ptr<update::IInstalledVersionProvider> installedVersionProvider);

    // A new result on every call; bypassCache plays no part.
    QCoro::Task<std::shared_ptr<const update::UpdateCheckResult>> CheckForUpdatesAsync(
        bool bypassCache, std::stop_token token) override;

private:
    std::shared_ptr<update::IInstalledVersionProvider> installedVersionProvider_;
};

}  // namespace quorvel::services::updates
