#pragma once
// Every fixed text of the update-check library, kept together so that the
// wording stays consistent and the length limits are easy to check.
#include <QStringView>

namespace quorvel::update {

// Release channel the options start with.
inline constexpr QStringView DefaultReleaseChannel = u"stable";

// ReleaseManagerOptions::Validate.
inline constexpr QStringView InvalidSiteUrlMessage =
    u"The release site address must be an absolute http or https address.";
inline constexpr QStringView BlankProductCodeMessage = u"The release product code must not be blank.";
inline constexpr QStringView BlankChannelMessage = u"The release channel must not be blank.";

// Request reference: piece 1, product code, piece 2, piece 3, platform key,
// piece 4, channel. Relative, so a SiteUrl path ending in a slash is kept.
inline constexpr QStringView RequestPathPiece1 = u"api/v1/releases/";
inline constexpr QStringView RequestPathPiece2 = u"/latest";
inline constexpr QStringView RequestPathPiece3 = u"?platform=";
inline constexpr QStringView RequestPathPiece4 = u"&channel=";

// Joins product code, platform key and channel in the retry table's keys and
// in the release-cache keys; a control character no real value holds.
inline constexpr QChar RequestKeySeparator = u'\x1F';

inline constexpr char IfNoneMatchHeader[] = "If-None-Match";

// Shared ending of the throttled and the unexpected-status messages.
inline constexpr QStringView ReleaseMessageSuffix = u". Try again later.";
// Throttled without a request: lead text, instant, ReleaseMessageSuffix.
inline constexpr QStringView RetryWindowMessageLead = u"Requests held until ";
// How the instant appears in that message (always in UTC).
inline constexpr QStringView RetryWindowInstantFormat = u"yyyy-MM-dd'T'HH:mm:ss'Z'";
// Unexpected status: lead text, the code, ReleaseMessageSuffix.
inline constexpr QStringView UnexpectedStatusMessageLead = u"Unexpected code ";

// ReleaseApiResult messages.
inline constexpr QStringView ReleaseReceivedMessage = u"The latest release was received.";
inline constexpr QStringView CachedReleaseCurrentMessage = u"The cached release is still current.";
inline constexpr QStringView NotModifiedWithoutCacheMessage =
    u"The release service reported no change, but no release is cached.";
inline constexpr QStringView BadRequestMessage = u"The release service refused the request.";
inline constexpr QStringView ReleaseNotFoundApiMessage =
    u"The release service has no release for this product, platform and channel.";
inline constexpr QStringView ThrottledMessage = u"The release service is limiting requests.";
inline constexpr QStringView ServiceUnavailableMessage =
    u"The release service is temporarily unavailable.";
inline constexpr QStringView NullReleaseJsonMessage = u"The release answer holds no release.";

// Warnings (message templates, arguments in order).
inline constexpr QStringView NotModifiedWithoutCacheWarning =
    u"Release service answered 304 Not Modified, but no cached release exists";
inline constexpr QStringView BadRequestWarning =
    u"Release service refused the request for product %1";
inline constexpr QStringView UnexpectedStatusWarning =
    u"Release service answered unexpected status %1 for product %2";

// UpdateCheckResult messages.
inline constexpr QStringView UnsupportedPlatformMessage =
    u"Update checks are not available for this platform.";
inline constexpr QStringView ReleaseNotFoundMessage =
    u"No release was found for this platform and channel.";
inline constexpr QStringView GeneralUpdateCheckMessage =
    u"The update check could not be completed. Try again later.";
inline constexpr QStringView TimeoutMessage = u"The update service did not answer in time.";
inline constexpr QStringView ConnectionFailedMessage = u"The update service could not be reached.";
inline constexpr QStringView SecureChannelFailedMessage =
    u"A secure connection to the update service could not be established.";
inline constexpr QStringView UnreadableReleaseMessage =
    u"The update information could not be read.";
inline constexpr QStringView NoReleaseMessage = u"The update service sent no release.";
inline constexpr QStringView InstalledVersionMessage =
    u"The installed version is not a valid version number.";
inline constexpr QStringView ReleaseVersionMessage =
    u"The release version is not a valid version number.";
inline constexpr QStringView DownloadLinkMessage = u"The release has no valid download link.";
inline constexpr QStringView SourceTypeMessage = u"The release has an unsupported download source.";
inline constexpr QStringView UpToDateMessage = u"You are using the latest version.";
inline constexpr QStringView UpdateAvailableMessageLead = u"Version ";
inline constexpr QStringView UpdateAvailableMessageTrail = u" is available.";

// Download sources an update may point at (compared ignoring case).
inline constexpr QStringView DirectSourceType = u"direct";
inline constexpr QStringView PageSourceType = u"page";

}  // namespace quorvel::update
