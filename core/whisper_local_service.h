#pragma once
// The on-device speech recogniser. The constructor provisions the one model
// of the process (copying the packaged model into the application cache
// folder when it is missing) and loads it; TranscribeAsync turns a 16 kHz WAV
// stream into a transcript with progress reports and cancellation.
//
// Threads: construct on the main thread (provisioning resumes there).
// TranscribeAsync may be awaited on any thread with an event loop, also
// concurrently; whisper.cpp runs on a worker thread of its own per call and the
// progress sink is called from other threads.
#include "core/recognition_run.h"
#include "core/speech_engine.h"
#include "core/time_span.h"
#include "core/transcription_document.h"
#include "platform/device/file_system.h"

#include <QCoroTask>
#include <QIODevice>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <stop_token>

namespace quorvel {

class WhisperLocalService {
public:
    // whisper.cpp detects the spoken language of each run and transcribes in it.
    static constexpr auto RecognitionLanguage = "auto";
    static constexpr auto NotReadyMessage = "The speech model is not ready yet.";
    // whisper.cpp computes with this many threads: the smaller of 4 and the
    // hardware's count, and at least 1 when the hardware reports none.
    static int RecognitionThreadCount(unsigned hardwareThreads);

    // Returns once provisioning first has to wait, or has ended; never throws
    // an error of provisioning. With the model file in place, the model is
    // loaded before the constructor returns.
    explicit WhisperLocalService(const platform::FileSystem& fileSystem = platform::FileSystem::Current(),
                                 std::shared_ptr<SpeechEngine> engine = nullptr);

    WhisperLocalService(const WhisperLocalService&) = delete;
    WhisperLocalService& operator=(const WhisperLocalService&) = delete;

    // Whether the model is loaded: none while provisioning runs or after it
    // failed, false when whisper.cpp rejected the model file. Any thread.
    std::optional<bool> ModelLoaded() const;
    // Loads the model file again after whisper.cpp rejected it, once it has
    // been replaced; nothing when the model is loaded or provisioning has not
    // ended. Blocks while the file is read. Main thread.
    void ReloadModel();

    // `audio` is read forward from the start of a RIFF/WAVE file and must stay
    // open until the task completes; `duration` only scales the progress
    // reports; a blank prompt means none. Throws OperationCanceled,
    // InvalidOperation (model not ready), ModelLoadError, CorruptAudio,
    // UnsupportedAudio or RecognitionError.
    QCoro::Task<TranscriptionDocumentPtr> TranscribeAsync(QIODevice& audio, TimeSpan duration,
                                                          std::optional<QString> prompt, ProgressSink progressSink,
                                                          std::stop_token cancellationToken);

    // Written once by one load, read by every transcription; outlives the
    // service while a provisioning or a transcription still needs it.
    struct ModelSlot {
        std::unique_ptr<SpeechModel> model;
        std::atomic<bool> present{false};
    };

private:
    // A reload puts a new slot in place; transcriptions keep the one they took.
    std::atomic<std::shared_ptr<ModelSlot>> slot_;
    std::shared_ptr<SpeechEngine> engine_;
    QString modelPath_;
};

}  // namespace quorvel
