/*
 * Answers an update check on the spot, building a fresh result from the installed version and two
 * fixed texts.
 */
#include "app/startup/store_update_service.h"

#include "app/startup/update_adapter_texts.h"
#include "base/errors.h"

namespace quorvel::services::updates {

StoreUpdateService::StoreUpdateService(std::shared_ptr<update::IInstalledVersionProvider> installedVersionProvider)
    : installedVersionProvider_(std::move(installedVersionProvider)) {}

QCoro::Task<std::shared_ptr<const update::UpdateCheckResult>> StoreUpdateService::CheckForUpdatesAsync(
    bool /*bypassCache*/, std::stop_token token) {
    // A check that is already cancelled ends as an exception, before the version provider is
    // asked. The token is not looked at again, as nothing below waits.
    if (token.stop_requested()) throw OperationCanceled();
    auto result = std::make_shared<update::UpdateCheckResult>();
    result->Status = update::UpdateCheckStatus::UpToDate;
    result->InstalledVersion = installedVersionProvider_->GetInstalledVersion();
    result->PlatformKey = StoreEditionPlatformKey.toString();
    result->Message = StoreEditionUpdateMessage.toString();
    co_return result;
}

}  // namespace quorvel::services::updates
