#pragma once
// Where the release service lives and what to ask it for. Made once by the
// composition root and only read afterwards.
#include <QString>
#include <QUrl>

#include <optional>

namespace quorvel::update {

struct ReleaseManagerOptions {
    ReleaseManagerOptions();

    std::optional<QUrl> SiteUrl;
    std::optional<QString> ProductCode;
    std::optional<QString> Channel;

    // Throws quorvel::InvalidOperation naming the first requirement that fails:
    // SiteUrl absolute http(s), then ProductCode, then Channel not blank.
    void Validate() const;
};

}  // namespace quorvel::update
