#pragma once
// JSON form of the release record and the release-cache entry: camel-case
// member names matched without regard to case when read; an absent member
// keeps the starting value, JSON null makes it none; unknown members are
// skipped; fileSizeBytes is a number or a string holding one; dates are
// ISO 8601 with offset (a date without offset is taken as UTC). Writing is
// compact, every member in record order. Malformed text throws JsonError.
#include "update/latest_release_response.h"
#include "update/release_cache_entry.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>

#include <memory>
#include <optional>

namespace quorvel::update {

// Exactly one JSON text (RFC 8259: no comments, no trailing commas, nothing
// after the value); a leading UTF-8 byte-order mark is skipped.
QJsonValue ParseJsonText(QByteArrayView utf8);

// Null for JSON null.
std::shared_ptr<LatestReleaseResponse> ReleaseFromJson(const QJsonValue& value);
std::optional<ReleaseCacheEntry> CacheEntryFromJson(const QJsonValue& value);

QByteArray ToJson(const LatestReleaseResponse& release);
QByteArray ToJson(const ReleaseCacheEntry& entry);

}  // namespace quorvel::update
