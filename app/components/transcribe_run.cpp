// The transcription run with its progress and cancellation, and recording.
#include "app/components/transcribe.h"

#include "app/components/transcribe_texts.h"
#include "app/components/wav_duration.h"
#include "app/components/workspace_log.h"
#include "base/error_text.h"
#include "base/errors.h"
#include "core/time_display.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <atomic>
#include <cstdlib>

namespace quorvel::components::pages {
namespace {

using namespace std::chrono_literals;

// How often a running recording is looked at: the recorder raises no events.
constexpr auto RecordingWatchPeriod = 200ms;

// What one run's progress handler shares with the page.
struct RunRecord {
    std::shared_ptr<std::stop_source> Cancellation;
    // Set on the main thread when the run has ended: later reports are dropped.
    std::atomic<bool> Ended{false};
};

// Holds a flag raised for as long as it lives.
class RaisedFlag {
public:
    explicit RaisedFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~RaisedFlag() { flag_ = false; }
    RaisedFlag(const RaisedFlag&) = delete;
    RaisedFlag& operator=(const RaisedFlag&) = delete;

private:
    bool& flag_;
};

// Minutes and seconds always, hours only in the long pattern.
QString ProgressTimeText(TimeSpan time, bool withHours) {
    const std::int64_t ticks = std::llabs(time.Ticks());
    const TimeSpan magnitude(ticks);
    QString out;
    if (withHours) {
        out += QString::number(magnitude.Hours());
        out += TimeFieldSeparator;
    }
    AppendDigits(out, magnitude.Minutes(), TimeFieldFormat);
    out += TimeFieldSeparator;
    AppendDigits(out, magnitude.Seconds(), TimeFieldFormat);
    return out;
}

}  // namespace

QString Transcribe::FormatProgressTime(TimeSpan processed, TimeSpan total) {
    const bool longPattern =
        static_cast<double>(total.Ticks()) / static_cast<double>(TimeSpan::TicksPerHour) >= 1.0;
    return ProgressTimeText(processed, longPattern) + QString::fromUtf8(texts::ProgressTimeSeparator) +
           ProgressTimeText(total, longPattern);
}

QCoro::Task<TranscriptionDocumentPtr> Transcribe::TranscribeOffUiThreadAsync(QString audioPath) {
    auto record = std::make_shared<RunRecord>();
    record->Cancellation = std::make_shared<std::stop_source>();
    // A source still registered belongs to no running run; it is let go, not cancelled.
    transcriptionCts_ = record->Cancellation;
    cancelRequested_ = false;
    const auto endRun = [this, record] {
        record->Ended = true;
        if (transcriptionCts_ == record->Cancellation) transcriptionCts_.reset();
        cancelRequested_ = false;
    };
    try {
        const TimeSpan duration = ReadWavDuration(audioPath);
        progress_ = TranscriptionProgress(TimeSpan::Zero(), duration);
        StateHasChanged();
        // Reports come from the recogniser's threads and reach the page
        // through the dispatcher; none is applied after cancellation or after
        // the run has ended.
        ProgressSink sink = [this, record](const TranscriptionProgress& report) {
            if (record->Ended || record->Cancellation->stop_requested()) return;
            Dispatch([this, record, report] {
                if (record->Ended) return;
                progress_ = report;
                StateHasChanged();
            });
        };
        const auto token = record->Cancellation->get_token();
        if (token.stop_requested()) throw OperationCanceled();
        // Read here, on the main thread, before the run starts.
        const QString prompt = promptText_;
        QFile audio(audioPath);
        if (!audio.open(QIODevice::ReadOnly))
            throw FileNotFound("Cannot open the audio file " + audioPath.toStdString() + ": " +
                               audio.errorString().toStdString());
        auto recognition = whisper_->TranscribeAsync(audio, duration, prompt, std::move(sink), token);
        TranscriptionDocumentPtr document = co_await std::move(recognition);
        endRun();
        co_return document;
    } catch (...) {
        endRun();
        throw;
    }
}

void Transcribe::CancelTranscription() {
    if (!transcriptionCts_ || transcriptionCts_->stop_requested()) return;
    cancelRequested_ = true;
    statusMessage_ = QString::fromUtf8(texts::CancellingStatus);
    transcriptionCts_->request_stop();
}

QCoro::Task<> Transcribe::ToggleRecording() {
    // The button is disabled by the next patch; a click landing before it
    // must not start or stop a second time.
    if (recordingStartPending_ || recordingStopPending_) co_return;
    if (isRecording_) {
        co_await StopRecordingAsync();
        co_return;
    }
    if (IsBusy()) co_return;
    co_await StartRecordingAsync();
}

QCoro::Task<> Transcribe::StartRecordingAsync() {
    const RaisedFlag pending(recordingStartPending_);

    auto asking = ConfirmCanReplaceTranscriptAsync(QString::fromUtf8(texts::RecordAction));
    const bool replace = co_await std::move(asking);
    if (!replace) co_return;
    if (IsDisposed()) co_return;
    co_await DiscardCurrentTranscriptAsync(true);
    if (IsDisposed()) co_return;
    statusMessage_ = QString::fromUtf8(texts::RecordingStartingStatus);
    StateHasChanged();
    try {
        co_await recorder_->StartAsync();
        if (IsDisposed()) {
            // The page went while the microphone started: it must not stay on.
            co_await recorder_->StopAsync();
            co_return;
        }
        isRecording_ = true;
        recordButtonLabel_ = QString::fromUtf8(texts::RecordButtonStopLabel);
        statusMessage_ = QString::fromUtf8(texts::RecordingStatus);
        WatchRecording();
    } catch (const std::exception& error) {
        isRecording_ = false;
        recordButtonLabel_ = QString::fromUtf8(texts::RecordButtonIdleLabel);
        const auto message = QString::fromUtf8(error.what());
        statusMessage_ = QString::fromUtf8(texts::RecordingStartFailedPrefix) + message;
        qCWarning(WorkspaceLog).noquote() << "Starting the recording failed:" << message;
    }
    StateHasChanged();
}

void Transcribe::WatchRecording() {
    if (!recordingWatch_) {
        recordingWatch_ = std::make_unique<QTimer>();
        recordingWatch_->callOnTimeout([this] {
            const bool watching = isRecording_ && !recordingStopPending_ && !IsDisposed();
            const auto cause = watching ? recorder_->Interruption() : std::nullopt;
            if (watching && !cause) return;
            recordingWatch_->stop();
            if (!watching) return;
            qCWarning(WorkspaceLog).noquote() << "The recording stopped:" << *cause;
            StopInterruptedRecordingAsync(shared_from_this(),
                                          QString::fromUtf8(texts::RecordingStoppedPrefix) + *cause + QLatin1Char(' '));
        });
    }
    recordingWatch_->start(RecordingWatchPeriod);
}

QCoro::Task<> Transcribe::StopInterruptedRecordingAsync([[maybe_unused]] std::shared_ptr<Component> keep,
                                                         QString why) {
    co_await StopRecordingAsync(why);
}

QCoro::Task<> Transcribe::StopRecordingAsync(QString why) {
    const RaisedFlag pending(recordingStopPending_);
    isTranscribing_ = true;
    try {
        const QString path = co_await recorder_->StopAsync();
        currentAudioPath_ = path;
        isRecording_ = false;
        recordButtonLabel_ = QString::fromUtf8(texts::RecordButtonIdleLabel);
        statusMessage_ = why + QString::fromUtf8(texts::RecordingTranscribingStatus);
        co_await ShowBeforeLongStepAsync();
        if (IsDisposed()) throw OperationCanceled();
        // A finished recording without its file is a failure, not an empty success.
        if (path.isEmpty() || !QFileInfo(path).isFile())
            throw FileNotFound("The recording file " + path.toStdString() + " is missing.");
        co_await TranscribeAndShowAsync(path);
    } catch (...) {
        ShowRunFailure(std::current_exception(), QStringLiteral("the recording"));
    }
    statusMessage_.prepend(why);
    isTranscribing_ = false;
    isRecording_ = false;
    recordButtonLabel_ = QString::fromUtf8(texts::RecordButtonIdleLabel);
    StateHasChanged();
}

QCoro::Task<> Transcribe::TranscribeAndShowAsync(QString audioPath) {
    document_ = co_await TranscribeOffUiThreadAsync(audioPath);
    hasUnsavedChanges_ = HasTranscription();
    if (!IsDisposed()) co_await PrepareAudioPlaybackAsync(audioPath);
    statusMessage_ = QString::fromUtf8(texts::TranscriptionDoneStatus);
}

void Transcribe::ShowRunFailure(std::exception_ptr error, const QString& what) {
    try {
        std::rethrow_exception(error);
    } catch (const OperationCanceled&) {
        document_.reset();
        hasUnsavedChanges_ = false;
        progress_.reset();
        statusMessage_ = QString::fromUtf8(texts::TranscriptionCancelledStatus);
        return;
    } catch (...) {
    }
    const auto message = DescribeError(error);
    statusMessage_ = QString::fromUtf8(texts::TranscriptionErrorPrefix) + message;
    qCWarning(WorkspaceLog).noquote() << "Transcribing" << what << "failed:" << message;
}

}  // namespace quorvel::components::pages
