#pragma once
// Asks the release service for the latest release of the configured product.
#include "update/release_api_result.h"

#include <QString>

#include <QCoroTask>

#include <stop_token>

namespace quorvel::update {

class IReleaseManagerApiClient {
public:
    virtual ~IReleaseManagerApiClient() = default;
    virtual QCoro::Task<ReleaseApiResult> GetLatestAsync(QString platformKey, QString channel,
                                                         std::stop_token token) = 0;
};

}  // namespace quorvel::update
