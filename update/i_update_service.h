#pragma once
// One update check; with bypassCache false an implementation may answer the
// result of an earlier check (the same shared object).
#include "update/update_check_result.h"

#include <QCoroTask>

#include <memory>
#include <stop_token>

namespace quorvel::update {

class IUpdateService {
public:
    virtual ~IUpdateService() = default;
    virtual QCoro::Task<std::shared_ptr<const UpdateCheckResult>> CheckForUpdatesAsync(
        bool bypassCache, std::stop_token token) = 0;
};

}  // namespace quorvel::update
