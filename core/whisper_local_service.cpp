/*
 * Transcribes WAV audio with a speech model that is put in place once, when the service is
 * constructed. Initialization copies the packaged model into the cache folder if it is missing
 * there and loads it into a shared slot; transcriptions take the current slot, decode the audio
 * and run the recognition on the thread pool. A slot's model may be read only after its present
 * flag is seen set. A reload swaps in a new slot, so running transcriptions keep the one they
 * began with.
 */
#include "core/whisper_local_service.h"

#include "core/application_files.h"
#include "core/atomic_file_copy.h"
#include "core/folder_creation.h"
#include "core/speech_errors.h"
#include "core/speech_log.h"
#include "core/thread_pool_task.h"
#include "core/wav_sample_reader.h"
#include "core/whisper_engine.h"
#include "base/errors.h"

#include <QFileInfo>

#include <algorithm>
#include <thread>

namespace quorvel {

namespace {

using ModelSlot = WhisperLocalService::ModelSlot;

// The model is stored before the flag, and the release store pairs with the acquire loads, so a
// reader that sees the flag also sees the model. A null model is published too and means the load
// failed; if the engine throws, the flag stays unset.
void Load(ModelSlot& slot, SpeechEngine& engine, const QString& modelPath) {
    slot.model = engine.LoadModel(modelPath.toUtf8().toStdString());
    slot.present.store(true, std::memory_order_release);
}

// Runs once per service; its failures leave the model absent for good, so
// every later transcription says the model is not ready. The cause is logged.
QCoro::Task<> InitializeAsync(std::shared_ptr<ModelSlot> slot, std::shared_ptr<SpeechEngine> engine,
                              platform::FileSystem fileSystem) {
    // The constructor drops the task, so an exception leaving this coroutine would reach nobody.
    try {
        const QString folder = ApplicationCacheFolder(fileSystem);
        CreateFolder(folder);
        const QString modelPath = ApplicationModelPath(fileSystem);
        if (!QFileInfo::exists(modelPath)) {
            auto opening = fileSystem.OpenAppPackageFileAsync(QString::fromUtf8(WhisperModelFileName));
            std::unique_ptr<QIODevice> packaged = co_await std::move(opening);
            // The references point into this coroutine's frame, which stays suspended until the
            // copy is done.
            auto copying = RunOnThreadPool([&packaged, &modelPath] { CopyToFileAtomically(*packaged, modelPath); });
            co_await std::move(copying);
        }
        Load(*slot, *engine, modelPath);
    } catch (const std::exception& error) {
        qCWarning(SpeechLog) << "The speech model could not be provided:" << error.what();
    } catch (...) {
        qCWarning(SpeechLog) << "The speech model could not be provided: an unknown error.";
    }
}

std::optional<std::string> InitialPrompt(const std::optional<QString>& prompt) {
    if (!prompt) return std::nullopt;
    // A prompt of nothing but whitespace counts as no prompt.
    const QString trimmed = prompt->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed.toUtf8().toStdString();
}

}  // namespace

int WhisperLocalService::RecognitionThreadCount(unsigned hardwareThreads) {
    // 0, which the standard library returns when the count is unknown, gives 1; 2 stays 2; 16
    // gives 4.
    return static_cast<int>(std::clamp(hardwareThreads, 1u, 4u));
}

WhisperLocalService::WhisperLocalService(const platform::FileSystem& fileSystem, std::shared_ptr<SpeechEngine> engine)
    : slot_(std::make_shared<ModelSlot>()),
      engine_(engine ? std::move(engine) : std::make_shared<WhisperEngine>()),
      modelPath_(ApplicationModelPath(fileSystem)) {
    InitializeAsync(slot_.load(), engine_, fileSystem);
}

std::optional<bool> WhisperLocalService::ModelLoaded() const {
    // Empty means nothing has been published yet, false that the engine returned no model, true
    // that one is ready.
    const std::shared_ptr<ModelSlot> slot = slot_.load();
    if (!slot->present.load(std::memory_order_acquire)) return std::nullopt;
    return slot->model != nullptr;
}

void WhisperLocalService::ReloadModel() {
    // An empty optional also differs from false, so this returns both while no load has finished
    // and when a model is there. Only a failed load is tried again.
    if (ModelLoaded() != false) return;
    auto slot = std::make_shared<ModelSlot>();
    try {
        Load(*slot, *engine_, modelPath_);
    } catch (const std::exception& error) {
        qCWarning(SpeechLog) << "The speech model could not be loaded again:" << error.what();
        return;
    }
    // Reached also when the engine returned null again; ModelLoaded then still says false and
    // another reload may follow.
    slot_.store(std::move(slot));
}

QCoro::Task<TranscriptionDocumentPtr> WhisperLocalService::TranscribeAsync(QIODevice& audio, TimeSpan duration,
                                                                         std::optional<QString> prompt,
                                                                         ProgressSink progressSink,
                                                                         std::stop_token cancellationToken) {
    if (cancellationToken.stop_requested()) throw OperationCanceled();
    // Held locally, so a reload during this call cannot change the model under it.
    const std::shared_ptr<ModelSlot> slot = slot_.load();
    if (!slot->present.load(std::memory_order_acquire)) throw InvalidOperation(NotReadyMessage);
    if (progressSink) progressSink(TranscriptionProgress(TimeSpan::Zero(), duration));
    if (!slot->model) throw ModelLoadError(modelPath_.toStdString());

    const RecognitionSettings settings{RecognitionThreadCount(std::thread::hardware_concurrency()),
                                       RecognitionLanguage, InitialPrompt(prompt)};
    // The pointer shares ownership of the slot but points at its model, so the model lives as long
    // as the run does.
    auto run = std::make_shared<RecognitionRun>(std::shared_ptr<SpeechModel>(slot, slot->model.get()), settings,
                                                duration, std::move(progressSink), cancellationToken);
    // Each task is made in a statement of its own: see the GCC 12 note in
    // platform/device/main_thread.h.
    auto reading = WavSampleReader::ReadSamplesAsync(audio, cancellationToken);
    std::vector<float> samples = co_await std::move(reading);
    // The samples are moved all the way, hence the mutable lambda: an hour at 16 kHz is 57.6
    // million floats, about 230 MB, too much to copy.
    auto recognition =
        RunOnThreadPool([run, samples = std::move(samples)]() mutable { return run->Execute(std::move(samples)); });
    co_return co_await std::move(recognition);
}

}  // namespace quorvel
