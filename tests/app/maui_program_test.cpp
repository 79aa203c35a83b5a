/*
 * Builds the application host on a temporary cache folder and checks how it is composed: services
 * are made on first request, are then shared, and take their release settings from the build's
 * constants. Most tests go through CreateMauiApp and its service provider, while the release
 * client and the address parsing are tried through static functions of MauiProgram. IsCreated
 * looks without creating, whereas GetRequiredService creates what is missing, so a test of
 * laziness has to look before it asks.
 */
#include "app/file_saver.h"
#include "app/maui_program.h"
#include "core/audio_playback_service.h"
#include "core/audio_recorder_service.h"
#include "core/whisper_local_service.h"
#include "platform/host/errors.h"
#include "update/i_installed_version_provider.h"
#include "update/i_platform_resolver.h"
#include "update/i_release_cache_store.h"
#include "update/i_release_manager_api_client.h"
#include "update/i_update_service.h"
#include "update/update_texts.h"

#include <gmock/gmock.h>

#include <QFont>
#include <QTemporaryDir>

#include <chrono>
#include <vector>

namespace quorvel {
namespace {

class MauiProgramTest : public ::testing::Test {
protected:
    // Declared before fileSystem_, whose initializer reads its path, and so also destroyed after
    // it.
    QTemporaryDir cache_;
    // The second folder has to be the real package, since composing the host needs the font in it;
    // MissingFontStopsTheComposition shows what an empty one does.
    platform::FileSystem fileSystem_{cache_.path(), QStringLiteral(QUORVEL_PACKAGE_DIR)};
};

// Asks for one service twice and checks both answers are the same instance.
template <typename Service>
void ExpectOneInstance(platform::ServiceProvider& services) {
    // Failures for every service point at the same lines of this template, so the trace says which
    // type was asked for.
    SCOPED_TRACE(typeid(Service).name());
    const auto first = services.GetRequiredService<Service>();
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(services.GetRequiredService<Service>(), first);
}

TEST_F(MauiProgramTest, EveryServiceIsOneInstanceForTheProcess) {
    const auto app = MauiProgram::CreateMauiApp(fileSystem_);
    auto& services = app.Services();
    ExpectOneInstance<IAudioRecorderService>(services);
    ExpectOneInstance<IAudioPlaybackService>(services);
    ExpectOneInstance<IFileSaver>(services);
    ExpectOneInstance<update::IInstalledVersionProvider>(services);
    ExpectOneInstance<update::ReleaseManagerOptions>(services);
    ExpectOneInstance<update::IReleaseCacheStore>(services);
    ExpectOneInstance<update::IPlatformResolver>(services);
    ExpectOneInstance<update::IReleaseManagerApiClient>(services);
    ExpectOneInstance<update::IUpdateService>(services);
}

TEST_F(MauiProgramTest, BuildingTheHostCreatesNoService) {
    const auto app = MauiProgram::CreateMauiApp(fileSystem_);
    auto& services = app.Services();
    EXPECT_FALSE(services.IsCreated<IAudioRecorderService>());
    EXPECT_FALSE(services.IsCreated<IAudioPlaybackService>());
    EXPECT_FALSE(services.IsCreated<WhisperLocalService>());
    EXPECT_FALSE(services.IsCreated<update::IUpdateService>());
}

TEST_F(MauiProgramTest, UpdateServicesAppearOnlyWhenFirstAskedFor) {
    const auto app = MauiProgram::CreateMauiApp(fileSystem_);
    auto& services = app.Services();
    // A lambda because the states are needed twice: each call reads them anew, before and after
    // the request.
    const auto created = [&services] {
        return std::vector<bool>{services.IsCreated<update::IUpdateService>(),
                                 services.IsCreated<update::IReleaseManagerApiClient>(),
                                 services.IsCreated<update::IReleaseCacheStore>(),
                                 services.IsCreated<update::IPlatformResolver>(),
                                 services.IsCreated<update::IInstalledVersionProvider>()};
    };
    EXPECT_THAT(created(), ::testing::Each(false));
    // This one request has to bring up the other four services as well, as the update service
    // depends on them directly or through one another.
    services.GetRequiredService<update::IUpdateService>();
    EXPECT_THAT(created(), ::testing::Each(true));
}

TEST_F(MauiProgramTest, ReleaseOptionsComeFromTheBuildsConstants) {
    const auto app = MauiProgram::CreateMauiApp(fileSystem_);
    const auto options = app.Services().GetRequiredService<update::ReleaseManagerOptions>();
    EXPECT_EQ(options->SiteUrl, QUrl(QString::fromUtf8(ReleaseSiteUrl)));
    EXPECT_EQ(options->ProductCode, QString::fromUtf8(ReleaseProductCode));
    EXPECT_EQ(options->Channel, QString::fromUtf8(ReleaseChannel));
    // If the build used the default channel, the check above could not tell a configured channel
    // from one left at its default.
    EXPECT_NE(options->Channel, update::DefaultReleaseChannel.toString());
    EXPECT_NO_THROW(options->Validate());
}

TEST_F(MauiProgramTest, ReleaseClientGetsAnHttpClientOfItsOwn) {
    const auto options = MauiProgram::CreateReleaseOptions();
    const auto client = MauiProgram::CreateReleaseHttpClient(*options);
    EXPECT_EQ(client->BaseAddress(), *options->SiteUrl);
    EXPECT_EQ(client->Timeout(), std::chrono::seconds(10));
    // The first client is still held here, so a new one cannot reuse its address and pass for the
    // same object.
    EXPECT_NE(MauiProgram::CreateReleaseHttpClient(*options), client);
}

TEST(MauiProgramAddressTest, OnlyAbsoluteAddressesParse) {
    EXPECT_EQ(MauiProgram::ParseAbsoluteUrl("https://releases.example/api/").host(), "releases.example");
    // An empty text, a path without scheme or host, a host name without a scheme, and a host with
    // a space in it.
    for (const char* text : {"", "/relative/path", "releases.example", "http://exa mple.com/"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(MauiProgram::ParseAbsoluteUrl(text), std::invalid_argument);
    }
}

TEST_F(MauiProgramTest, ThePackagedFontIsKnownByItsAlias) {
    // The returned app is dropped at once: the alias lives in QFont's static substitution table,
    // which belongs to the process and not to the app.
    MauiProgram::CreateMauiApp(fileSystem_);
    // Qt keeps substitutions in lower case.
    EXPECT_EQ(QFont::substitute(QString::fromUtf8(AppFontAlias)).toLower().toStdString(), "dejavu sans");
}

TEST_F(MauiProgramTest, MissingFontStopsTheComposition) {
    // The cache folder stays the usual one, so the empty package is the only difference from the
    // other tests.
    QTemporaryDir emptyPackage;
    const platform::FileSystem withoutFont(cache_.path(), emptyPackage.path());
    EXPECT_THROW(MauiProgram::CreateMauiApp(withoutFont), FileNotFound);
}

}  // namespace
}  // namespace quorvel
