/*
 * Checks the rules that ReleaseManagerOptions::Validate enforces and the values a new options
 * object starts with. Options builds a configuration, and ValidationMessage turns the exception
 * from Validate into its text, so one table can hold passing and failing rows alike. The
 * requirements are tested in a fixed order, address, then product code, then channel, and the
 * first one not met decides the message.
 */
#include "update/release_manager_options.h"
#include "update/update_texts.h"

#include "base/errors.h"

#include <gtest/gtest.h>

namespace quorvel::update {
using namespace Qt::StringLiterals;
namespace {

// Assigns the channel even when it is nullopt, which overwrites the default channel and makes the
// row without a channel possible.
ReleaseManagerOptions Options(std::optional<QUrl> site, std::optional<QString> product,
                              std::optional<QString> channel) {
    ReleaseManagerOptions options;
    options.SiteUrl = std::move(site);
    options.ProductCode = std::move(product);
    options.Channel = std::move(channel);
    return options;
}

// Empty message: Validate passes.
QString ValidationMessage(const ReleaseManagerOptions& options) {
    // Catches InvalidOperation alone; an exception of another type leaves the function and fails
    // the test.
    try {
        options.Validate();
        return {};
    } catch (const InvalidOperation& error) {
        return QString::fromStdString(error.what());
    }
}

TEST(ReleaseManagerOptionsTest, StartsWithTheDefaultChannelOnly) {
    ReleaseManagerOptions options;
    EXPECT_FALSE(options.SiteUrl.has_value());
    EXPECT_FALSE(options.ProductCode.has_value());
    EXPECT_EQ(options.Channel, DefaultReleaseChannel.toString());
}

TEST(ReleaseManagerOptionsTest, ReportsTheFirstFailingRequirement) {
    const QUrl https(QStringLiteral("https://releases.example.test/"));
    // The row with a blank product and a blank channel fixes the order, since it breaks both rules
    // and must report the product. Padded values pass because they are not blank, and the scheme
    // is accepted in capitals.
    const struct {
        const char* name;
        ReleaseManagerOptions options;
        QStringView message;  // empty: passes
    } cases[] = {
        {"https", Options(https, u"quorvel"_s, u"stable"_s), {}},
        {"capital HTTP scheme", Options(QUrl(u"HTTP://127.0.0.1:8080/base"_s), u"q"_s, u"c"_s), {}},
        {"capital HTTPS scheme", Options(QUrl(u"HTTPS://host/"_s), u"q"_s, u"c"_s), {}},
        {"padded values pass", Options(https, u" quorvel "_s, u" beta\t"_s), {}},
        {"no address", Options(std::nullopt, u"q"_s, u"c"_s), InvalidSiteUrlMessage},
        {"ftp address", Options(QUrl(u"ftp://host/"_s), u"q"_s, u"c"_s), InvalidSiteUrlMessage},
        {"relative address", Options(QUrl(u"/releases/"_s), u"q"_s, u"c"_s), InvalidSiteUrlMessage},
        {"blank product before blank channel", Options(https, u"   "_s, u""_s), BlankProductCodeMessage},
        {"no product", Options(https, std::nullopt, u"c"_s), BlankProductCodeMessage},
        {"tab channel", Options(https, u"q"_s, u"\t"_s), BlankChannelMessage},
        {"no channel", Options(https, u"q"_s, std::nullopt), BlankChannelMessage},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ValidationMessage(c.options), c.message.toString()) << c.name;
    }
}

TEST(ReleaseManagerOptionsTest, ValidateChangesNothing) {
    auto options = Options(QUrl(u"https://host/"_s), u" q "_s, u" c "_s);
    options.Validate();
    // Validation accepts the padding but does not trim it, so whoever reads the options afterwards
    // still gets the spaces.
    EXPECT_EQ(options.ProductCode, u" q "_s);
    EXPECT_EQ(options.Channel, u" c "_s);
}

}  // namespace
}  // namespace quorvel::update
