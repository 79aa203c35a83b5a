/*
 * Records one WAV file at a time into the application's cache folder. A start asks for permission,
 * then enters the session, chooses a new path, and creates, prepares and starts a recorder. A stop
 * releases the recorder, deactivates the session, waits briefly and returns the path once the file
 * proves to hold more than a header. Start and stop share recorder_, recordingPath_ and session_.
 */
#include "core/qt_audio_recorder_service.h"

#include "base/error_text.h"
#include "core/application_files.h"
#include "core/audio_service_failure.h"
#include "core/folder_creation.h"
#include "core/threaded_audio_recorder.h"
#include "platform/device/main_thread.h"

#include <QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QUuid>

#include <chrono>

namespace quorvel {
namespace {

using platform::MainThread;

}  // namespace

QtAudioRecorderService::QtAudioRecorderService(std::shared_ptr<CacheFileLedger> ledger)
    : QtAudioRecorderService(platform::AudioSession::SharedInstance(),
                              std::make_shared<platform::RecordPermission>(), platform::FileSystem::Current(),
                              ThreadedAudioRecorder::Factory(), std::move(ledger)) {}

QtAudioRecorderService::QtAudioRecorderService(platform::AudioSession& sharedSession,
                                                 std::shared_ptr<const platform::RecordPermission> permission,
                                                 platform::FileSystem fileSystem,
                                                 AudioRecorderFactory createRecorder,
                                                 std::shared_ptr<CacheFileLedger> ledger)
    : sharedSession_(sharedSession),
      permission_(std::move(permission)),
      fileSystem_(std::move(fileSystem)),
      createRecorder_(std::move(createRecorder)),
      ledger_(std::move(ledger)) {}

// 16 kHz mono is the form PreparedRecognition::Run takes its samples in. At 2 bytes a sample, a
// second of audio fills 32,000 bytes.
AudioSettings QtAudioRecorderService::RecordingSettings() {
    return AudioSettings{
        .Format = AudioFormatType::LinearPcm,
        .SampleRate = 16000.0,
        .NumberChannels = 1,
        .LinearPcmBitDepth = 16,
        .LinearPcmBigEndian = false,
        .LinearPcmFloat = false,
        .AudioQuality = AudioQualityLevel::High,
    };
}

QCoro::Task<> QtAudioRecorderService::StartAsync() {
    // A denial ends the start before StartStep, so session and recorder stay as they were.
    if (!co_await RequestPermissionAsync()) FailAudioOperation(QString::fromUtf8(PermissionDeniedText));
    co_await MainThread::InvokeOnMainThreadAsync([this] { StartStep(); });
}

QCoro::Task<QString> QtAudioRecorderService::StopAsync() {
    // Copied because recordingPath_ is cleared before the checks below. Whether they pass or fail,
    // a second stop finds no path and reports that no recording exists.
    const std::optional<QString> path = recordingPath_;
    co_await MainThread::InvokeOnMainThreadAsync([this] { StopStep(); });
    // Lets the file system settle after the recorder let go of the file. A
    // precise timer, so the wait is never cut short.
    QTimer settle;
    settle.setTimerType(Qt::PreciseTimer);
    settle.setSingleShot(true);
    settle.start(std::chrono::milliseconds(100));
    co_await settle;
    recordingPath_.reset();

    if (!path || path->trimmed().isEmpty() || !QFileInfo(*path).isFile())
        FailAudioOperation(QString::fromUtf8(NoRecordingFileText));
    // A bare header of 44 bytes fails; with a single 16-bit sample after it the file has 46 bytes
    // and passes.
    if (QFileInfo(*path).size() <= EmptyRecordingSize) FailAudioOperation(QString::fromUtf8(EmptyRecordingText));
    co_return *path;
}

std::optional<QString> QtAudioRecorderService::Interruption() const {
    // A recorder that ended by itself stays in recorder_ until the next stop or start, so its
    // cause can still be read.
    return recorder_ ? recorder_->Fault() : std::nullopt;
}

QCoro::Task<bool> QtAudioRecorderService::RequestPermissionAsync() const {
    co_return co_await permission_->RequestRecordPermissionAsync();
}

void QtAudioRecorderService::StopAndDisposeRecorder() {
    if (!recorder_) return;
    // A recorder that did not start, or has already ended by itself, is only destroyed.
    if (recorder_->Recording()) recorder_->Stop();
    recorder_.reset();
}

void QtAudioRecorderService::StartStep() {
    StopAndDisposeRecorder();
    // Set before the session is entered, so that a stop after a failed start still deactivates it.
    session_ = &sharedSession_;
    EnterAudioSession(*session_, platform::AudioSessionCategory::Record,
                      {CategoryErrorPrefix, ActivationErrorPrefix});

    const QString folder = ApplicationCacheFolder(fileSystem_);
    CreateFolder(folder);
    // Id128 gives 32 hexadecimal digits without braces or dashes, so the name has 14 + 32 = 46
    // characters.
    recordingPath_ = QDir(folder).filePath(QString::fromUtf8(RecordingFilePrefix) +
                                           QUuid::createUuid().toString(QUuid::Id128) +
                                           QString::fromUtf8(WavFileExtension));
    if (ledger_) ledger_->Own(*recordingPath_, CacheFileLedger::Kind::Recording);

    AudioRecorderCreation created = createRecorder_(QUrl::fromLocalFile(*recordingPath_), RecordingSettings());
    recorder_ = std::move(created.Recorder);
    if (created.Error || !recorder_)
        FailAudioOperation(DescribeError(platform::DescriptionOf(created.Error), QString::fromUtf8(CreationFallbackText)));
    if (!recorder_->PrepareToRecord()) {
        // The fault is read before the recorder that holds it is destroyed.
        const QString message = WithCause(PrepareFailedText, recorder_->Fault());
        StopAndDisposeRecorder();
        FailAudioOperation(message);
    }
    if (!recorder_->Record()) {
        const QString message = WithCause(RecordFailedText, recorder_->Fault());
        StopAndDisposeRecorder();
        FailAudioOperation(message);
    }
}

void QtAudioRecorderService::StopStep() {
    // The recorder goes before the session it records through; a repeated stop finds neither and
    // does nothing.
    StopAndDisposeRecorder();
    if (!session_) return;
    // A failed deactivation changes nothing for the next start.
    session_->SetActive(false, platform::AudioSessionSetActiveOptions::NotifyOthersOnDeactivation);
    session_ = nullptr;
}

}  // namespace quorvel
