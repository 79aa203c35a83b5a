/*
 * Implements fakes that note each call, then wait or fail as scripted, and only then change their
 * state, so a test can examine a call that is still pending or has failed. WorkspaceFakes lays out
 * the files they need in temporary folders and registers the same objects that the test holds. A
 * test can therefore script them before an action and read them after it.
 */
#include "workspace_fakes.h"

#include "app/components/audio_converter.h"
#include "base/errors.h"
#include "core/application_files.h"
#include "core/whisper_local_service.h"
#include "support/wav_fixture.h"

#include <QDir>
#include <QFile>

#include <vector>

namespace quorvel::test {

QCoro::Task<> FakeAudioPlayback::LoadAsync(QString path) {
    calls << QStringLiteral("load ") + path;
    // A failed load stays in the list of calls but leaves the loaded state and position as they
    // were.
    if (loadError) throw FileNotFound(loadError->toStdString());
    loaded_ = true;
    position_ = TimeSpan::Zero();
    co_return;
}

// The name serves as both the entry in the list and the key into `failures`. Load and unload do
// not come through here, so a failure scripted under "unload" has no effect.
void FakeAudioPlayback::Call(const QString& name) {
    calls << name;
    if (const auto failure = failures.find(name); failure != failures.end())
        throw InvalidOperation(failure->second.toStdString());
}

QCoro::Task<> FakeAudioPlayback::PlayAsync() {
    Call(QStringLiteral("play"));
    // Playing with nothing loaded raises no error; it just does not play.
    playing_ = loaded_;
    interruption_.reset();
    co_return;
}

QCoro::Task<> FakeAudioPlayback::PauseAsync() {
    Call(QStringLiteral("pause"));
    playing_ = false;
    co_return;
}

QCoro::Task<> FakeAudioPlayback::SeekAsync(TimeSpan position) {
    Call(QStringLiteral("seek"));
    // With the default length of 2500 ms, a seek to 4000 ends at 2500. With nothing loaded the
    // duration is zero, and so is the position.
    position_ = std::clamp(position, TimeSpan::Zero(), Duration());
    co_return;
}

QCoro::Task<> FakeAudioPlayback::UnloadAsync() {
    calls << QStringLiteral("unload");
    loaded_ = false;
    playing_ = false;
    position_ = TimeSpan::Zero();
    co_return;
}

void FakeAudioPlayback::PlayTo(TimeSpan position, bool playing) {
    position_ = position;
    playing_ = playing;
}

void FakeAudioPlayback::FailAt(TimeSpan position, QString cause) {
    position_ = position;
    playing_ = false;
    interruption_ = std::move(cause);
}

platform::Reply<bool> HeldCalls::Hold() {
    held_.emplace_back();
    return held_.back();
}

void HeldCalls::Release() {
    // The list is emptied before any call goes on, because a resumed call may hold again and add
    // to it. Such a call waits for the next release.
    for (auto& held : std::exchange(held_, {})) held.Complete(true);
}

QCoro::Task<> FakeRecorder::StartAsync() {
    // Counts attempts, including those that then wait or fail.
    ++starts;
    if (holdStart) co_await heldStarts_.Hold();
    if (startError) throw InvalidOperation(startError->toStdString());
    recording = true;
}

QCoro::Task<QString> FakeRecorder::StopAsync() {
    ++stops;
    if (!recording) throw InvalidOperation("Not recording.");
    if (holdStop) co_await heldStops_.Hold();
    recording = false;
    if (writeFile && !stopPath.isEmpty()) {
        // One second of silence at 16 kHz.
        std::vector<qint32> samples(16000, 0);
        WavFixture().Samples(samples).WriteTo(stopPath);
    }
    co_return QString(stopPath);
}

QCoro::Task<platform::FileSaverResult> FakeFileSaver::SaveAsync(QString fileName, QByteArray content, std::stop_token) {
    names << fileName;
    contents.push_back(content);
    // Name and content are noted before the wait, so a test can read them while the dialog is
    // open. The result is read after it and can still be changed until then.
    if (hold) co_await held_.Hold();
    co_return platform::FileSaverResult(result);
}

void FakeFileSaver::Release() {
    // Cleared first, so later saves do not wait either; the recorder's releases leave its hold
    // flags set.
    hold = false;
    held_.Release();
}

QCoro::Task<> RecordingClipboard::SetTextAsync(QString text) {
    texts << text;
    co_return;
}

WorkspaceFakes::WorkspaceFakes() {
    AppFolders::WriteFile(folders.ModelPath(), QByteArray("model"));
    std::vector<qint32> samples(16000, 0);
    WavFixture().Samples(samples).WriteTo(ConvertedWav());
    // The empty loop leaves the last argument in `last`: for arguments a, b and c the WAV file is
    // copied to c.
    SetConverterScript(QByteArray("for last; do :; done\ncp \"") + ConvertedWav().toUtf8() + "\" \"$last\"\n");
    recorder->stopPath = QDir(folders.CacheFolder()).filePath(QStringLiteral("recording-test.wav"));
    ledger = std::make_shared<CacheFileLedger>(CacheFileLedgerFolder(folders.FileSystem()), CacheDirectory());
}

void WorkspaceFakes::Register(platform::ServiceCollection& services) {
    services.AddSingleton<platform::FileSystem>(std::make_shared<platform::FileSystem>(folders.FileSystem()));
    // The start-up page loads the model with the engine itself.
    services.AddSingleton<SpeechEngine>(engine);
    services.AddSingleton<WhisperLocalService>(std::make_shared<WhisperLocalService>(folders.FileSystem(), engine));
    services.AddSingleton<IAudioPlaybackService>(playback);
    services.AddSingleton<IAudioRecorderService>(recorder);
    services.AddSingleton<platform::IFileSaver>(fileSaver);
    services.AddSingleton<platform::Clipboard>(clipboard);
    services.AddSingleton<components::pages::AudioConverter>(
        std::make_shared<components::pages::AudioConverter>(ConverterPath()));
    services.AddSingleton<CacheFileLedger>(ledger);
}

QString WorkspaceFakes::ConverterPath() const {
    return QDir(folders.FileSystem().PackageDirectory()).filePath(QStringLiteral("fake-converter.sh"));
}

void WorkspaceFakes::SetConverterScript(const QByteArray& shellBody) {
    AppFolders::WriteFile(ConverterPath(), "#!/bin/sh\n" + shellBody);
    // The converter is run as a program, so the script needs the execute permission besides its
    // first line.
    QFile::setPermissions(ConverterPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList WorkspaceFakes::CacheFiles() const {
    return QDir(CacheDirectory()).entryList(QDir::Files, QDir::Name);
}

QString WorkspaceFakes::ConvertedWav() const {
    return QDir(folders.FileSystem().PackageDirectory()).filePath(QStringLiteral("converted.wav"));
}

}  // namespace quorvel::test
