#pragma once
// Services of the workspace page for component tests: a scripted player,
// recorder and save dialog, the speech service over a scripted engine, and a
// converter script that writes a fixed WAV file, all around temporary
// platform folders. Register them before the first page is made.
#include "core/audio_playback_service.h"
#include "core/audio_recorder_service.h"
#include "core/cache_file_ledger.h"
#include "platform/device/clipboard.h"
#include "platform/device/i_file_saver.h"
#include "platform/host/service_collection.h"
#include "platform/ui/reply.h"
#include "support/app_folders.h"
#include "support/fake_speech_engine.h"

#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace quorvel::test {

// Calls of a fake that wait until Release() lets them all go on.
class HeldCalls {
public:
    platform::Reply<bool> Hold();
    void Release();

private:
    std::vector<platform::Reply<bool>> held_;
};

class FakeAudioPlayback : public IAudioPlaybackService {
public:
    bool IsLoaded() const override { return loaded_; }
    bool IsPlaying() const override { return playing_; }
    TimeSpan Position() const override { return position_; }
    TimeSpan Duration() const override { return loaded_ ? duration : TimeSpan::Zero(); }
    std::optional<QString> Interruption() const override { return playing_ ? std::nullopt : interruption_; }

    QCoro::Task<> LoadAsync(QString path) override;
    QCoro::Task<> PlayAsync() override;
    QCoro::Task<> PauseAsync() override;
    QCoro::Task<> SeekAsync(TimeSpan position) override;
    QCoro::Task<> UnloadAsync() override;

    // The audio played on to `position`; not playing once it reached its end.
    void PlayTo(TimeSpan position, bool playing);
    // The output failed at `position` for `cause`; the next play clears it.
    void FailAt(TimeSpan position, QString cause);

    // Scripted: the length of loaded audio; a load error's message; the
    // message that "play", "pause" or "seek" fails with, by call.
    TimeSpan duration = TimeSpan::FromMilliseconds(2500);
    std::optional<QString> loadError;
    std::map<QString, QString> failures;
    // Every call, in order ("load <path>", "play", "unload"...).
    QStringList calls;

private:
    // Records the call and throws its scripted failure, if any.
    void Call(const QString& name);

    bool loaded_ = false;
    bool playing_ = false;
    TimeSpan position_;
    std::optional<QString> interruption_;
};

class FakeRecorder : public IAudioRecorderService {
public:
    QCoro::Task<> StartAsync() override;
    QCoro::Task<QString> StopAsync() override;
    std::optional<QString> Interruption() const override { return interruption; }

    // Scripted: why the recording ended by itself; a start error; the path a stop gives (a WAV fixture is
    // written there unless `writeFile` is false); a start that waits for
    // ReleaseStart(); a slow stop that waits for ReleaseStop() and, like the
    // real recorder, still reports the recording while it waits.
    std::optional<QString> interruption;
    std::optional<QString> startError;
    QString stopPath;
    bool writeFile = true;
    bool holdStart = false;
    void ReleaseStart() { heldStarts_.Release(); }
    bool holdStop = false;
    void ReleaseStop() { heldStops_.Release(); }

    int starts = 0;
    int stops = 0;
    bool recording = false;

private:
    HeldCalls heldStarts_;
    HeldCalls heldStops_;
};

class FakeFileSaver : public platform::IFileSaver {
public:
    QCoro::Task<platform::FileSaverResult> SaveAsync(QString fileName, QByteArray content, std::stop_token) override;

    platform::FileSaverResult result{QStringLiteral("/saved/transcript.txt"), nullptr};
    QStringList names;
    std::vector<QByteArray> contents;
    // A held dialog stays open until Release().
    bool hold = false;
    void Release();

private:
    HeldCalls held_;
};

class RecordingClipboard : public platform::Clipboard {
public:
    QCoro::Task<> SetTextAsync(QString text) override;
    QStringList texts;
};

class WorkspaceFakes {
public:
    WorkspaceFakes();

    // Registers every service the workspace page asks for.
    void Register(platform::ServiceCollection& services);

    // The converter program: a script that copies ConvertedWav() to its last
    // argument and exits 0, unless told otherwise by SetConverterScript.
    void SetConverterScript(const QByteArray& shellBody);
    QString ConverterPath() const;

    const platform::FileSystem& FileSystem() const { return folders.FileSystem(); }
    QString CacheDirectory() const { return folders.FileSystem().CacheDirectory(); }
    // Files directly in the platform cache directory.
    QStringList CacheFiles() const;
    // A 1-second 16 kHz WAV file that the default converter hands out.
    QString ConvertedWav() const;

    AppFolders folders;
    std::shared_ptr<FakeSpeechEngine> engine = std::make_shared<FakeSpeechEngine>();
    std::shared_ptr<FakeAudioPlayback> playback = std::make_shared<FakeAudioPlayback>();
    std::shared_ptr<FakeRecorder> recorder = std::make_shared<FakeRecorder>();
    std::shared_ptr<FakeFileSaver> fileSaver = std::make_shared<FakeFileSaver>();
    std::shared_ptr<RecordingClipboard> clipboard = std::make_shared<RecordingClipboard>();
    std::shared_ptr<CacheFileLedger> ledger;
};

}  // namespace quorvel::test
