#pragma once
// The persistent release cache: one entry per product code, platform key and
// channel. Implemented by the application over its preferences store.
#include "update/release_cache_entry.h"

#include <QString>

#include <QCoroTask>

#include <optional>
#include <stop_token>

namespace quorvel::update {

class IReleaseCacheStore {
public:
    virtual ~IReleaseCacheStore() = default;

    // None when nothing usable is stored for exactly these three values.
    virtual QCoro::Task<std::optional<ReleaseCacheEntry>> GetAsync(std::optional<QString> productCode,
                                                                   std::optional<QString> platformKey,
                                                                   std::optional<QString> channel,
                                                                   std::stop_token token) = 0;
    virtual QCoro::Task<> SaveAsync(ReleaseCacheEntry entry, std::stop_token token) = 0;
};

}  // namespace quorvel::update
