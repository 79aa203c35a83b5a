#include "app/composition_root.h"

#include "app/components/audio_converter.h"
#include "app/components/workspace_log.h"
#include "app/file_saver.h"
#include "app/startup/app_info_version_provider.h"
#include "app/startup/model_source.h"
#include "app/startup/preferences_release_cache_store.h"
#include "core/application_files.h"
#include "core/cache_file_ledger.h"
#include "core/qt_audio_playback_service.h"
#include "core/qt_audio_recorder_service.h"
#include "core/whisper_engine.h"
#include "core/whisper_local_service.h"
#include "base/errors.h"
#include "platform/device/clipboard.h"
#include "platform/device/launcher.h"
#include "platform/host/service_collection.h"
#include "update/release_manager_api_client.h"
#include "update/runtime_platform_resolver.h"
#include "update/update_log.h"
#include "update/update_service.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>

#include <chrono>
#include <stdexcept>

namespace quorvel {
namespace {

using namespace std::chrono_literals;

void ConfigureFonts(const platform::FileSystem& fileSystem) {
    QString family;
    for (const char* name : AppFontFileNames) {
        const auto path = QDir(fileSystem.PackageDirectory()).filePath(QString::fromUtf8(name));
        const int id = QFontDatabase::addApplicationFont(path);
        const auto families = QFontDatabase::applicationFontFamilies(id);
        if (id < 0 || families.isEmpty()) throw FileNotFound("No usable font at " + path.toStdString() + ".");
        family = families.constFirst();
    }
    QFont::insertSubstitution(QString::fromUtf8(AppFontAlias), family);
}

}  // namespace

ApplicationHost CompositionRoot::CreateApplicationHost() { return CreateApplicationHost(platform::FileSystem::Current()); }

ApplicationHost CompositionRoot::CreateApplicationHost(const platform::FileSystem& fileSystem,
                                                       const ServiceOverrides& overrides) {
    using namespace update;
    using namespace services::updates;
    using namespace services::model;
    platform::ServiceCollection services;
    ConfigureFonts(fileSystem);

    // This process's record of the cache files it makes: made at start, when
    // the program first asks for it, and held until the process ends.
    // Without it the application works all the same, only nothing is cleaned up.
    services.AddSingleton<CacheFileLedger>([fileSystem](platform::ServiceProvider&) {
        try {
            return std::make_shared<CacheFileLedger>(CacheFileLedgerFolder(fileSystem), fileSystem.CacheDirectory());
        } catch (const std::exception& error) {
            qCWarning(components::pages::WorkspaceLog).noquote()
                << "The cache files of this run are not recorded and will not be cleaned up:" << error.what();
            return CacheFileLedger::Unrecorded();
        }
    });
    services.AddSingleton<IAudioRecorderService, QtAudioRecorderService, CacheFileLedger>();
    services.AddSingleton<IAudioPlaybackService, QtAudioPlaybackService>();
    // whisper.cpp, for the speech service and for start-up's look at a
    // downloaded model.
    services.AddSingleton<SpeechEngine>(std::make_shared<WhisperEngine>());
    // Made when start-up or the workspace first asks; its constructor
    // provisions and loads the model.
    services.AddSingleton<WhisperLocalService>([](platform::ServiceProvider& provider) {
        return std::make_shared<WhisperLocalService>(*provider.GetRequiredService<platform::FileSystem>(),
                                                     provider.GetRequiredService<SpeechEngine>());
    });
    services.AddSingleton<platform::IFileSaver>(std::make_shared<FileSaver>());
    // The process-wide clipboard, not owned by the container.
    services.AddSingleton<platform::Clipboard>(
        std::shared_ptr<platform::Clipboard>(std::shared_ptr<void>(), &platform::Clipboard::Default()));
    // The workspace's converter to 16 kHz WAV (ffmpeg).
    services.AddSingleton<components::pages::AudioConverter>();
    services.AddSingleton<IInstalledVersionProvider, AppInfoVersionProvider>();
    services.AddSingleton<ReleaseManagerOptions>(CreateReleaseOptions());
    services.AddSingleton<IReleaseCacheStore, PreferencesReleaseCacheStore>();
    services.AddSingleton<IPlatformResolver, RuntimePlatformResolver>();
    // The factory takes the one registered options instance.
    services.AddSingleton<IReleaseManagerApiClient>([](platform::ServiceProvider& provider) {
        auto options = provider.GetRequiredService<ReleaseManagerOptions>();
        auto httpClient = CreateReleaseHttpClient(*options);
        auto cacheStore = provider.GetRequiredService<IReleaseCacheStore>();
        return std::make_shared<ReleaseManagerApiClient>(std::move(httpClient), options, std::move(cacheStore),
                                                         ReleaseManagerApiClientLog(), nullptr);
    });
    services.AddSingleton<IUpdateService, UpdateService, IReleaseManagerApiClient, IPlatformResolver,
                          IInstalledVersionProvider, ReleaseManagerOptions>();
    // The platform's file locations, for the pages that read packaged files.
    services.AddSingleton<platform::FileSystem>(std::make_shared<platform::FileSystem>(fileSystem));
    services.AddSingleton<platform::Launcher>(std::make_shared<platform::Launcher>());
    services.AddSingleton<ModelSource>(std::make_shared<ModelSource>(ModelSource{ParseAbsoluteUrl(WhisperModelUrl)}));
    if (overrides) overrides(services);

    return ApplicationHost(services.BuildServiceProvider());
}

QUrl CompositionRoot::ParseAbsoluteUrl(const char* text) {
    const QUrl url(QString::fromUtf8(text), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) {
        throw std::invalid_argument(std::string("Not an absolute address: \"") + text + "\" (" +
                                    url.errorString().toStdString() + ")");
    }
    return url;
}

std::shared_ptr<update::ReleaseManagerOptions> CompositionRoot::CreateReleaseOptions() {
    auto options = std::make_shared<update::ReleaseManagerOptions>();
    options->SiteUrl = ParseAbsoluteUrl(ReleaseSiteUrl);
    options->ProductCode = QString::fromUtf8(ReleaseProductCode);
    options->Channel = QString::fromUtf8(ReleaseChannel);
    return options;
}

std::shared_ptr<update::HttpClient> CompositionRoot::CreateReleaseHttpClient(
    const update::ReleaseManagerOptions& options) {
    auto client = std::make_shared<update::HttpClient>();
    client->SetBaseAddress(options.SiteUrl.value_or(QUrl()));
    client->SetTimeout(10s);
    // The check holds the update gate: a body that trickles must not hold it
    // for longer.
    client->SetBodyTimeout(10s);
    return client;
}

}  // namespace quorvel
