#pragma once
// IAudioRecorderService over the shared audio session and a recorder of the
// default input. One operation at a time, started from the main thread; the
// session and recorder steps always run on the main thread.
#include "core/audio_recorder.h"
#include "core/cache_file_ledger.h"
#include "core/audio_recorder_service.h"
#include "platform/audio/audio_session.h"
#include "platform/audio/record_permission.h"
#include "platform/device/file_system.h"

#include <memory>
#include <optional>

namespace quorvel {

class QtAudioRecorderService final : public IAudioRecorderService {
public:
    static constexpr auto PermissionDeniedText = "Microphone access was denied.";
    static constexpr auto CategoryErrorPrefix = "The audio session cannot be set up for recording: ";
    static constexpr auto ActivationErrorPrefix = "The audio session cannot be activated for recording: ";
    static constexpr auto CreationFallbackText = "The recorder cannot be created.";
    static constexpr auto PrepareFailedText = "Preparing the recorder failed.";
    static constexpr auto RecordFailedText = "Recording did not start.";
    static constexpr auto NoRecordingFileText = "No recording file exists.";
    static constexpr auto EmptyRecordingText = "The recording is empty.";
    // With WavFileExtension, 14 characters.
    static constexpr auto RecordingFilePrefix = "recording-";
    // A minimal PCM WAVE header; a file no longer than this holds no audio.
    static constexpr qint64 EmptyRecordingSize = 44;

    // The running system: the shared session, the system's permission, the
    // platform cache directory and the default audio input, through
    // ThreadedAudioRecorder. Each recording
    // is entered in `ledger` before its file is made.
    explicit QtAudioRecorderService(std::shared_ptr<CacheFileLedger> ledger);
    QtAudioRecorderService(platform::AudioSession& sharedSession,
                            std::shared_ptr<const platform::RecordPermission> permission,
                            platform::FileSystem fileSystem, AudioRecorderFactory createRecorder,
                            std::shared_ptr<CacheFileLedger> ledger = nullptr);

    QCoro::Task<> StartAsync() override;
    QCoro::Task<QString> StopAsync() override;
    std::optional<QString> Interruption() const override;

    // The settings every recording is made with.
    static AudioSettings RecordingSettings();

private:
    QCoro::Task<bool> RequestPermissionAsync() const;
    void StopAndDisposeRecorder();
    void StartStep();
    void StopStep();

    platform::AudioSession& sharedSession_;
    std::shared_ptr<const platform::RecordPermission> permission_;
    platform::FileSystem fileSystem_;
    AudioRecorderFactory createRecorder_;
    std::shared_ptr<CacheFileLedger> ledger_;

    std::unique_ptr<AudioRecorder> recorder_;
    std::optional<QString> recordingPath_;
    // Held from a start until the next stop deactivates it.
    platform::AudioSession* session_ = nullptr;
};

}  // namespace quorvel
