#include "update/platform_key_resolver.h"
#include "update/runtime_platform_resolver.h"

#include <gtest/gtest.h>

#include <set>

namespace quorvel::update {
namespace {

struct SupportedPair {
    PlatformOperatingSystem system;
    Architecture architecture;
    QStringView key;
};

const SupportedPair supportedPairs[] = {
    {PlatformOperatingSystem::Windows, Architecture::X64, WindowsX64PlatformKey},
    {PlatformOperatingSystem::Windows, Architecture::Arm64, WindowsArm64PlatformKey},
    {PlatformOperatingSystem::MacOS, Architecture::X64, MacOSX64PlatformKey},
    {PlatformOperatingSystem::MacOS, Architecture::Arm64, MacOSArm64PlatformKey},
    {PlatformOperatingSystem::Linux, Architecture::X64, LinuxX64PlatformKey},
    {PlatformOperatingSystem::Linux, Architecture::Arm64, LinuxArm64PlatformKey},
};

TEST(PlatformKeyResolverTest, EverySupportedPairHasItsOwnKey) {
    std::set<QString> keys;
    for (const auto& pair : supportedPairs) {
        const PlatformResolution resolution = PlatformKeyResolver::Resolve(pair.system, pair.architecture);
        EXPECT_TRUE(resolution.IsSupported());
        ASSERT_TRUE(resolution.PlatformKey().has_value());
        EXPECT_EQ(*resolution.PlatformKey(), pair.key.toString());
        keys.insert(*resolution.PlatformKey());
    }
    EXPECT_EQ(keys.size(), std::size(supportedPairs));
}

TEST(PlatformKeyResolverTest, SystemsAndArchitecturesWithoutKeyAreUnsupported) {
    const std::pair<int, int> cases[] = {
        {static_cast<int>(PlatformOperatingSystem::Unknown), static_cast<int>(Architecture::X64)},
        {7, static_cast<int>(Architecture::Arm64)},
        {-1, static_cast<int>(Architecture::X64)},
        {static_cast<int>(PlatformOperatingSystem::Linux), static_cast<int>(Architecture::X86)},
        {static_cast<int>(PlatformOperatingSystem::MacOS), static_cast<int>(Architecture::Arm)},
        {static_cast<int>(PlatformOperatingSystem::Windows), static_cast<int>(Architecture::RiscV64)},
        {static_cast<int>(PlatformOperatingSystem::Linux), -5},
    };
    for (const auto& [system, architecture] : cases) {
        const PlatformResolution resolution = PlatformKeyResolver::Resolve(
            static_cast<PlatformOperatingSystem>(system), static_cast<Architecture>(architecture));
        EXPECT_EQ(resolution, PlatformResolution::Unsupported()) << system << "/" << architecture;
        EXPECT_FALSE(resolution.IsSupported());
        EXPECT_FALSE(resolution.PlatformKey().has_value());
    }
}

TEST(PlatformResolutionTest, ComparesBothMembersAndTakesApart) {
    const auto first = PlatformKeyResolver::Resolve(PlatformOperatingSystem::Linux, Architecture::X64);
    const auto second = PlatformKeyResolver::Resolve(PlatformOperatingSystem::Linux, Architecture::X64);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, PlatformResolution::Unsupported());
    EXPECT_NE(PlatformResolution(false, QStringLiteral("linux-x64")), PlatformResolution::Unsupported());
    EXPECT_EQ(PlatformResolution(false, std::nullopt), PlatformResolution::Unsupported());
    EXPECT_EQ(&PlatformResolution::Unsupported(), &PlatformResolution::Unsupported());

    const auto [supported, key] = first;
    EXPECT_TRUE(supported);
    EXPECT_EQ(key, LinuxX64PlatformKey.toString());
    EXPECT_TRUE(first.ToString().contains(u"PlatformResolution"));
    EXPECT_TRUE(first.ToString().contains(LinuxX64PlatformKey));
}

TEST(RuntimePlatformResolverTest, ThisBuildResolvesToItsOwnKey) {
    RuntimePlatformResolver resolver;
    const PlatformResolution resolution = resolver.ResolveCurrent();
#if defined(Q_OS_LINUX) && defined(Q_PROCESSOR_X86_64)
    EXPECT_EQ(RuntimePlatformResolver::ResolveOperatingSystem(), PlatformOperatingSystem::Linux);
    EXPECT_EQ(resolution, PlatformResolution(true, LinuxX64PlatformKey.toString()));
#endif
    EXPECT_EQ(resolution, resolver.ResolveCurrent());
}

}  // namespace
}  // namespace quorvel::update
