#include "bench/show/scripted_workspace.h"

#include "app/components/audio_converter.h"
#include "app/file_saver.h"
#include "bench/transcript_fixture.h"
#include "core/application_files.h"
#include "core/qt_audio_playback_service.h"
#include "core/qt_audio_recorder_service.h"
#include "core/whisper_local_service.h"
#include "platform/device/clipboard.h"
#include "support/fake_speech_engine.h"
#include "support/wav_fixture.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace quorvel::bench {

void AddWorkspaceServices(platform::ServiceCollection& services, const platform::FileSystem& fileSystem) {
    services.AddSingleton<CacheFileLedger>(
        std::make_shared<CacheFileLedger>(CacheFileLedgerFolder(fileSystem), fileSystem.CacheDirectory()));
    services.AddSingleton<IAudioRecorderService, QtAudioRecorderService, CacheFileLedger>();
    services.AddSingleton<IAudioPlaybackService, QtAudioPlaybackService>();
    services.AddSingleton<platform::IFileSaver>(std::make_shared<FileSaver>());
    services.AddSingleton<platform::Clipboard>(
        std::shared_ptr<platform::Clipboard>(std::shared_ptr<void>(), &platform::Clipboard::Default()));
    services.AddSingleton<platform::FileSystem>(std::make_shared<platform::FileSystem>(fileSystem));
    services.AddSingleton<components::pages::AudioConverter>(std::make_shared<components::pages::AudioConverter>());
}

ScriptedWorkspace::ScriptedWorkspace(int segments, TimeSpan duration, const std::vector<qint32>& audio) {
    if (!root_.isValid()) throw std::runtime_error("cannot create a temporary folder");
    const platform::FileSystem fileSystem(root_.filePath("cache"), root_.filePath("package"));
    QDir().mkpath(ApplicationCacheFolder(fileSystem));
    // The scripted engine loads anything: the file only has to be there.
    QFile model(ApplicationModelPath(fileSystem));
    if (!model.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot create the model file");
    model.close();
    test::WavFixture().Samples(audio).WriteTo(AudioPath());

    auto engine = std::make_shared<test::FakeSpeechEngine>();
    engine->script = [segments = MakeEngineSegments(segments, duration), this](test::FakeRecognition& run) {
        run.Emit(segments);
        recognised_ = std::chrono::steady_clock::now().time_since_epoch().count();
        return 0;
    };
    platform::ServiceCollection services;
    services.AddSingleton<WhisperLocalService>(
        [fileSystem, engine](platform::ServiceProvider&) { return std::make_shared<WhisperLocalService>(fileSystem, engine); });
    AddWorkspaceServices(services, fileSystem);
    provider_ = services.BuildServiceProvider();
}

}  // namespace quorvel::bench
