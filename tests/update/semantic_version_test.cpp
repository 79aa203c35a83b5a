/*
 * Checks version parsing against tables of accepted and refused texts, then the order and equality
 * of the parsed versions. Parse gives an empty result for a refused text, which the tests read as
 * false.
 */
#include "update/semantic_version.h"

#include <gtest/gtest.h>

namespace quorvel::update {
namespace {

TEST(SemanticVersionTest, Grammar) {
    // Looser than the strict form: one leading v or V and a missing patch number are accepted.
    // 18446744073709551615, the largest unsigned 64-bit value, still fits, and build identifiers
    // may have leading zeros.
    const char* valid[] = {"0.0.0", "1.2.3", "10.20.30", "1.2.3-alpha", "1.2.3-alpha.1", "1.0.0-0A.is.legal",
                           "1.0.0-rc.1+build.1", "1.0.0+0.build.1-rc.10000aaa-kk-0.1", "1.2.3----RC-SNAPSHOT.12.9.1--.12",
                           "v1.2.3", "V1.2.3", "1.4", "v2.0-beta", "18446744073709551615.0.0", "1.0.0+007"};
    for (const char* text : valid) EXPECT_TRUE(SemanticVersion::Parse(QString::fromLatin1(text))) << text;

    // A purely numeric pre-release identifier may not start with 0, so 1.2.3-01 fails while 0A
    // above passes. One past the 64-bit maximum is refused, not wrapped.
    const char* invalid[] = {"", "1", "v1", "1.2.3.4", "01.2.3", "1.02.3", "1.2.03", "1.2.3-01", "1.2.3-",
                             "1.2.3-a..b", "1.2.3+", "1.2.3+a..b", " 1.2.3", "1.2.3 ", "1.2.3-a_b", "vv1.2.3",
                             "18446744073709551616.0.0", "1.2.3-\u00e9", "-1.2.3", "1.2.x"};
    // UTF-8 here because of the accented letter, which Latin-1 would read as two characters.
    for (const char* text : invalid) EXPECT_FALSE(SemanticVersion::Parse(QString::fromUtf8(text))) << text;

    const auto version = SemanticVersion::Parse(u"v1.4-rc.2+sha.5");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->Major(), 1u);
    EXPECT_EQ(version->Minor(), 4u);
    EXPECT_EQ(version->Patch(), 0u);
    EXPECT_EQ(version->PreRelease(), QStringList({QStringLiteral("rc"), QStringLiteral("2")}));
    EXPECT_EQ(version->Build(), QStringList({QStringLiteral("sha"), QStringLiteral("5")}));
}

TEST(SemanticVersionTest, PrecedenceFollowsTheStandardOrder) {
    // Each strictly lower than the next (the standard's own example, and more).
    const char* ascending[] = {"1.0.0-alpha",      "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                               "1.0.0-beta.2",     "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0",
                               "1.0.1",            "1.1.0",         "1.10.0",           "2.0.0-0",
                               "2.0.0-9",          "2.0.0-10",      "2.0.0-99999999999999999999999", "2.0.0-A",
                               "2.0.0-a",          "2.0.0"};
    // The 23-digit pre-release number exceeds 64 bits, yet must still rank above 10 and below the
    // letters.
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        const auto lower = SemanticVersion::Parse(QString::fromLatin1(ascending[i]));
        const auto higher = SemanticVersion::Parse(QString::fromLatin1(ascending[i + 1]));
        ASSERT_TRUE(lower && higher) << ascending[i] << " " << ascending[i + 1];
        EXPECT_LT(*lower, *higher) << ascending[i] << " < " << ascending[i + 1];
        EXPECT_GT(*higher, *lower);
    }
    // Build metadata, the v prefix and an omitted zero patch do not count in comparisons.
    const std::pair<const char*, const char*> equivalent[] = {
        {"1.0.0+build.1", "1.0.0+build.2"}, {"v1.2.3", "1.2.3"}, {"1.2", "1.2.0"}, {"1.0.0-rc.1+a", "1.0.0-rc.1"}};
    for (const auto& [a, b] : equivalent)
        EXPECT_EQ(*SemanticVersion::Parse(QString::fromLatin1(a)), *SemanticVersion::Parse(QString::fromLatin1(b)))
            << a << " = " << b;
}

}  // namespace
}  // namespace quorvel::update
