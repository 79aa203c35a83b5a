#pragma once
// The release record of the release service: what a 200 answer carries, what
// the release cache keeps and what the pages show. A plain record; every text
// member may be none (JSON null), those that start empty included.
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace quorvel::update {

struct LatestReleaseResponse {
    std::optional<QString> ProductCode = QString();
    std::optional<QString> ProductName = QString();
    std::optional<QString> Platform = QString();
    std::optional<QString> PlatformName = QString();
    std::optional<QString> Channel = QString();
    std::optional<QString> Version = QString();
    std::optional<QDateTime> PublishedAtUtc;
    std::optional<QString> DownloadUrl = QString();
    std::optional<QString> SourceType = QString();
    std::optional<QString> LinkLabel;
    std::optional<QString> FileName;
    std::optional<std::int64_t> FileSizeBytes;
    std::optional<QString> Sha256;
    std::optional<QString> Changelog;
    std::optional<QDateTime> CheckedAtUtc;
};

}  // namespace quorvel::update
