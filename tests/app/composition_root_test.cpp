#include "app/file_saver.h"
#include "app/composition_root.h"
#include "app/components/workspace_log.h"
#include "app/startup/model_source.h"
#include "core/application_files.h"
#include "core/audio_playback_service.h"
#include "core/audio_recorder_service.h"
#include "core/cache_file_ledger.h"
#include "core/whisper_local_service.h"
#include "base/errors.h"
#include "update/i_installed_version_provider.h"
#include "update/i_platform_resolver.h"
#include "update/i_release_cache_store.h"
#include "update/i_release_manager_api_client.h"
#include "update/i_update_service.h"
#include "update/update_texts.h"
#include "support/warning_recorder.h"

#include <gmock/gmock.h>

#include <QDir>
#include <QFile>
#include <QFont>
#include <QTemporaryDir>

#include <chrono>
#include <vector>

namespace quorvel {
namespace {

class CompositionRootTest : public ::testing::Test {
protected:
    QTemporaryDir cache_;
    platform::FileSystem fileSystem_{cache_.path(), QStringLiteral(QUORVEL_PACKAGE_DIR)};
};

// Asks for one service twice and checks both answers are the same instance.
template <typename Service>
void ExpectOneInstance(platform::ServiceProvider& services) {
    SCOPED_TRACE(typeid(Service).name());
    const auto first = services.GetRequiredService<Service>();
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(services.GetRequiredService<Service>(), first);
}

TEST_F(CompositionRootTest, EveryServiceIsOneInstanceForTheProcess) {
    const auto app = CompositionRoot::CreateApplicationHost(fileSystem_);
    auto& services = app.Services();
    ExpectOneInstance<IAudioRecorderService>(services);
    ExpectOneInstance<IAudioPlaybackService>(services);
    ExpectOneInstance<platform::IFileSaver>(services);
    ExpectOneInstance<update::IInstalledVersionProvider>(services);
    ExpectOneInstance<update::ReleaseManagerOptions>(services);
    ExpectOneInstance<update::IReleaseCacheStore>(services);
    ExpectOneInstance<update::IPlatformResolver>(services);
    ExpectOneInstance<update::IReleaseManagerApiClient>(services);
    ExpectOneInstance<update::IUpdateService>(services);
}

TEST_F(CompositionRootTest, BuildingTheHostCreatesNoService) {
    const auto app = CompositionRoot::CreateApplicationHost(fileSystem_);
    auto& services = app.Services();
    EXPECT_FALSE(services.IsCreated<IAudioRecorderService>());
    EXPECT_FALSE(services.IsCreated<IAudioPlaybackService>());
    EXPECT_FALSE(services.IsCreated<WhisperLocalService>());
    EXPECT_FALSE(services.IsCreated<update::IUpdateService>());
}

TEST_F(CompositionRootTest, UpdateServicesAppearOnlyWhenFirstAskedFor) {
    const auto app = CompositionRoot::CreateApplicationHost(fileSystem_);
    auto& services = app.Services();
    const auto created = [&services] {
        return std::vector<bool>{services.IsCreated<update::IUpdateService>(),
                                 services.IsCreated<update::IReleaseManagerApiClient>(),
                                 services.IsCreated<update::IReleaseCacheStore>(),
                                 services.IsCreated<update::IPlatformResolver>(),
                                 services.IsCreated<update::IInstalledVersionProvider>()};
    };
    EXPECT_THAT(created(), ::testing::Each(false));
    services.GetRequiredService<update::IUpdateService>();
    EXPECT_THAT(created(), ::testing::Each(true));
}

TEST_F(CompositionRootTest, ReleaseOptionsComeFromTheBuildsConstants) {
    const auto app = CompositionRoot::CreateApplicationHost(fileSystem_);
    const auto options = app.Services().GetRequiredService<update::ReleaseManagerOptions>();
    EXPECT_EQ(options->SiteUrl, QUrl(QString::fromUtf8(ReleaseSiteUrl)));
    EXPECT_EQ(options->ProductCode, QString::fromUtf8(ReleaseProductCode));
    EXPECT_EQ(options->Channel, QString::fromUtf8(ReleaseChannel));
    EXPECT_NE(options->Channel, update::DefaultReleaseChannel.toString());
    EXPECT_NO_THROW(options->Validate());
}

TEST_F(CompositionRootTest, ReleaseClientGetsAnHttpClientOfItsOwn) {
    const auto options = CompositionRoot::CreateReleaseOptions();
    const auto client = CompositionRoot::CreateReleaseHttpClient(*options);
    EXPECT_EQ(client->BaseAddress(), *options->SiteUrl);
    EXPECT_EQ(client->Timeout(), std::chrono::seconds(10));
    EXPECT_EQ(client->BodyTimeout(), std::chrono::seconds(10));
    EXPECT_NE(CompositionRoot::CreateReleaseHttpClient(*options), client);
}

TEST(CompositionRootAddressTest, OnlyAbsoluteAddressesParse) {
    EXPECT_EQ(CompositionRoot::ParseAbsoluteUrl("https://releases.example/api/").host(), "releases.example");
    for (const char* text : {"", "/relative/path", "releases.example", "http://exa mple.com/"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(CompositionRoot::ParseAbsoluteUrl(text), std::invalid_argument);
    }
}

TEST_F(CompositionRootTest, ThePackagedFontIsKnownByItsAlias) {
    CompositionRoot::CreateApplicationHost(fileSystem_);
    // Qt keeps substitutions in lower case.
    EXPECT_EQ(QFont::substitute(QString::fromUtf8(AppFontAlias)).toLower().toStdString(), "dejavu sans");
}

TEST_F(CompositionRootTest, TheModelComesFromWhisperCppsOwnAddressOverHttps) {
    const auto app = CompositionRoot::CreateApplicationHost(fileSystem_);
    const auto source = app.Services().GetRequiredService<services::model::ModelSource>();
    EXPECT_EQ(source->Url, QUrl(QStringLiteral("https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-small.bin")));
    EXPECT_EQ(source->StallTimeout, std::chrono::seconds(30));
}

TEST_F(CompositionRootTest, OverridesReplaceTheShippedServices) {
    const auto options = std::make_shared<update::ReleaseManagerOptions>(*CompositionRoot::CreateReleaseOptions());
    options->SiteUrl = QUrl(QStringLiteral("http://127.0.0.1:9/"));
    const auto app = CompositionRoot::CreateApplicationHost(
        fileSystem_, [&](platform::ServiceCollection& services) { services.AddSingleton(options); });
    EXPECT_EQ(app.Services().GetRequiredService<update::ReleaseManagerOptions>(), options);
}

TEST_F(CompositionRootTest, ACacheFolderThatCannotBeMadeLeavesALedgerWithoutRecordAndOneWarning) {
    QFile(QDir(cache_.path()).filePath(QString::fromUtf8(AppFolderName))).open(QIODevice::WriteOnly);
    const test::WarningRecorder warnings(components::pages::WorkspaceLog());
    const auto app = CompositionRoot::CreateApplicationHost(fileSystem_);
    ExpectOneInstance<CacheFileLedger>(app.Services());
    EXPECT_NO_THROW(app.Services().GetRequiredService<CacheFileLedger>()->Own(
        QDir(cache_.path()).filePath(QStringLiteral("converted.wav")), CacheFileLedger::Kind::Transient));
    ASSERT_EQ(warnings.Warnings().size(), 1);
    EXPECT_THAT(warnings.Warnings().first().toStdString(),
                ::testing::EndsWith("/Quorvel/instances: Not a directory"));
}

TEST_F(CompositionRootTest, AMissingFaceStopsTheComposition) {
    // No face at all, then the regular face without the bold one.
    for (const int packaged : {0, 1}) {
        SCOPED_TRACE(packaged);
        QTemporaryDir package;
        for (int i = 0; i < packaged; ++i) {
            const auto name = QString::fromUtf8(AppFontFileNames[i]);
            ASSERT_TRUE(QFile::copy(QDir(QUORVEL_PACKAGE_DIR).filePath(name), package.filePath(name)));
        }
        const platform::FileSystem incomplete(cache_.path(), package.path());
        EXPECT_THROW(CompositionRoot::CreateApplicationHost(incomplete), FileNotFound);
    }
}

}  // namespace
}  // namespace quorvel
