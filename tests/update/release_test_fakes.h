#pragma once
// Fakes for the update library's collaborators, shared by its tests.
#include "update/clock.h"
#include "update/i_release_cache_store.h"

#include "base/errors.h"

#include <QtGlobal>

#include <optional>
#include <stdexcept>
#include <vector>

namespace quorvel::update::testing {

class FakeClock : public IClock {
public:
    explicit FakeClock(QDateTime now) : now_(std::move(now)) {}
    QDateTime UtcNow() const override { return now_; }
    void Set(QDateTime now) { now_ = std::move(now); }
    void Advance(qint64 seconds) { now_ = now_.addSecs(seconds); }

private:
    QDateTime now_;
};

// A release cache in memory that keeps every call it gets. Like the real
// store it refuses a cancelled token before doing anything.
class MemoryReleaseCache : public IReleaseCacheStore {
public:
    struct Lookup {
        std::optional<QString> productCode, platformKey, channel;
    };

    QCoro::Task<std::optional<ReleaseCacheEntry>> GetAsync(std::optional<QString> productCode,
                                                           std::optional<QString> platformKey,
                                                           std::optional<QString> channel,
                                                           std::stop_token token) override {
        if (token.stop_requested()) throw OperationCanceled();
        lookups.push_back({productCode, platformKey, channel});
        co_return std::optional<ReleaseCacheEntry>(stored);  // a copy: co_return would move from the member
    }

    QCoro::Task<> SaveAsync(ReleaseCacheEntry entry, std::stop_token token) override {
        if (token.stop_requested()) throw OperationCanceled();
        if (failSave) throw std::runtime_error("the store is full");
        saved.push_back(entry);
        stored = std::move(entry);
        co_return;
    }

    std::optional<ReleaseCacheEntry> stored;
    bool failSave = false;
    std::vector<Lookup> lookups;
    std::vector<ReleaseCacheEntry> saved;
};

}  // namespace quorvel::update::testing
