/*
 * Sets the default channel and checks the options, reporting the first failed requirement as an
 * exception.
 */
#include "update/release_manager_options.h"

#include "base/errors.h"
#include "update/text_checks.h"
#include "update/update_texts.h"

namespace quorvel::update {

ReleaseManagerOptions::ReleaseManagerOptions() : Channel(DefaultReleaseChannel.toString()) {}

void ReleaseManagerOptions::Validate() const {
    // QUrl reports the scheme as written; compare it in lower case.
    const QString scheme = SiteUrl ? SiteUrl->scheme().toLower() : QString();
    // The empty optional is tested first, which makes the dereferences after it valid. A text such
    // as "updates/stable" has no scheme, so it counts as relative and is refused.
    if (!SiteUrl || !SiteUrl->isValid() || SiteUrl->isRelative() ||
        (scheme != u"https" && scheme != u"http"))
        throw InvalidOperation(InvalidSiteUrlMessage.toString().toStdString());
    if (IsBlank(ProductCode)) throw InvalidOperation(BlankProductCodeMessage.toString().toStdString());
    if (IsBlank(Channel)) throw InvalidOperation(BlankChannelMessage.toString().toStdString());
}

}  // namespace quorvel::update
