/*
 * Builds platform resolutions, shares a single unsupported one, and renders them as text.
 */
#include "update/platform_resolution.h"

namespace quorvel::update {

// Flag and key are stored as given, without a check that they agree, so callers must pass a
// matching pair.
PlatformResolution::PlatformResolution(bool isSupported, std::optional<QString> platformKey)
    : isSupported_(isSupported), platformKey_(std::move(platformKey)) {}

const PlatformResolution& PlatformResolution::Unsupported() {
    static const PlatformResolution unsupported(false, std::nullopt);
    return unsupported;
}

QString PlatformResolution::ToString() const {
    return QStringLiteral("PlatformResolution { IsSupported = %1, PlatformKey = %2 }")
        .arg(isSupported_ ? QStringLiteral("true") : QStringLiteral("false"),
             platformKey_ ? *platformKey_ : QStringLiteral("none"));
}

}  // namespace quorvel::update
