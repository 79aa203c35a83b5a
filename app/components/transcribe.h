#pragma once
// The workspace page: import or record audio, convert and transcribe it with
// progress and cancellation, read or edit the transcript, play it back, copy
// or save it. One object holds all of the workspace's state; Render draws the
// whole page from it and the handlers change it. Main thread only, except
// where a member says otherwise.
//
// The members live in files by concern: transcribe.cpp (state, derived
// properties, lifecycle), transcribe_markup.cpp, transcribe_confirmation.cpp,
// transcribe_import.cpp, transcribe_run.cpp, transcribe_playback.cpp
// (segment editor and synchronised playback) and transcribe_export.cpp
// (copy and save).
#include "app/components/leave_guard.h"
#include "app/components/segment_row_texts.h"
#include "app/components/transcribe_texts.h"
#include "core/audio_playback_service.h"
#include "core/audio_recorder_service.h"
#include "core/cache_file_ledger.h"
#include "core/time_span.h"
#include "core/transcription_document.h"
#include "core/transcription_export_format.h"
#include "core/transcription_progress.h"
#include "core/whisper_local_service.h"
#include "platform/device/clipboard.h"
#include "platform/device/file_system.h"
#include "platform/device/i_file_saver.h"
#include "platform/ui/component.h"
#include "platform/ui/page_services.h"
#include "platform/ui/reply.h"

#include <QMetaObject>
#include <QString>
#include <QTimer>

#include <exception>
#include <memory>
#include <optional>
#include <stop_token>

namespace quorvel::platform {
class IBrowserFile;
struct UiEvent;
}  // namespace quorvel::platform

namespace quorvel::components::pages {

class AudioConverter;

class Transcribe : public platform::Component, public ILeaveGuard {
public:
    explicit Transcribe(const platform::PageServices& page);
    ~Transcribe() override;

    void Render(platform::HtmlBuilder& html) override;
    QCoro::Task<> OnAfterRenderAsync(bool firstRender) override;
    QCoro::Task<> DisposeAsync() override;

    // Derived properties, computed at every read.
    bool IsBusy() const { return isTranscribing_ || isImporting_ || isSaving_; }
    bool HasActiveTranscription() const { return transcriptionCts_ != nullptr; }
    bool HasTranscription() const;
    QString TranscriptionText() const;
    QString TranscriptStatusText() const;
    static QString DisplayVersion();

    // Confirmation and discard.
    void MarkTranscriptUnsaved();
    QCoro::Task<bool> ConfirmCanReplaceTranscriptAsync(QString action);
    void ResolveUnsavedConfirmation(bool answer);
    void HandleUnsavedDialogKeyDown(const platform::UiEvent& event);
    QCoro::Task<> ClearWorkspaceAsync();
    QCoro::Task<> DiscardCurrentTranscriptAsync(bool resetFileInput);

    // Leaving the workspace: an unsaved transcript, a recording or a
    // transcription under way is lost unless the user keeps it.
    bool HasWorkToLose() const;
    QCoro::Task<bool> ConfirmLeaveAsync(LeaveReason reason) override;

    // Import.
    QCoro::Task<> OnInputFileChange(const platform::UiEvent& event);

    // Transcription run and recording.
    void CancelTranscription();
    static QString FormatProgressTime(TimeSpan processed, TimeSpan total);
    QCoro::Task<> ToggleRecording();

    // Segment editor and synchronised playback.
    void ToggleTranscriptEditor();
    void UpdateSegmentText(int index, QString text);
    QCoro::Task<> PrepareAudioPlaybackAsync(QString path);
    QCoro::Task<> ToggleAudioPlaybackAsync();
    QCoro::Task<> SeekAudioAsync(const platform::UiEvent& event);
    QCoro::Task<> PlayFromSegmentAsync(TimeSpan start);
    void StopPlaybackTimer();
    // Stops the position loop and forgets the loaded audio's state.
    void ResetPlaybackState();
    bool IsSegmentPlaying(const TranscriptionSegment& segment) const;
    static QString FormatSegmentRange(const TranscriptionSegment& segment);
    static QString FormatSegmentTime(TimeSpan time);
    static QString FormatPlaybackTime(TimeSpan time);
    QString PlaybackDurationSeconds() const;

    // Copy and save.
    QCoro::Task<> CopyToClipboard();
    void ToggleSaveFormats();
    // Closing the menu (Escape on it, a click elsewhere) is allowed even while busy.
    void CloseSaveFormats();
    void HandleSaveFormatsKeyDown(const platform::UiEvent& event);
    QCoro::Task<> SaveTranscriptionAsync(TranscriptionExportFormat format);

private:
    // Work that leaving would stop.
    enum class UnderWay { Recording, Transcription };

    // Markup pieces (transcribe_markup.cpp).
    void RenderInputPanel(platform::HtmlBuilder& html);
    void RenderTranscriptPanel(platform::HtmlBuilder& html);
    void RenderToolbar(platform::HtmlBuilder& html);
    void RenderPlayer(platform::HtmlBuilder& html);
    void RenderTranscriptBody(platform::HtmlBuilder& html);
    void RenderTranscriptText(platform::HtmlBuilder& html);
    void RenderSegmentEditor(platform::HtmlBuilder& html);
    void RenderBusyOverlay(platform::HtmlBuilder& html);
    void RenderUnsavedDialog(platform::HtmlBuilder& html);

    // Confirmation (transcribe_confirmation.cpp).
    // Shows the dialog with `message`; an older open question hears no.
    QCoro::Task<bool> AskAsync(QString message, texts::DialogCaptions captions);
    // Text typed into the focused segment box becomes an edit, as the box's
    // change event would make it.
    QCoro::Task<> TakeFocusedEditAsync();
    // A recording or a transcription (with its import) that leaving would stop.
    std::optional<UnderWay> WorkUnderWay() const;
    // Leaving lets it go: a run is cancelled as Cancel does, a copy or a
    // conversion stopped, the microphone stopped.
    QCoro::Task<> StopWorkUnderWayAsync();
    // Stops the microphone unless a stop is already under way, which ends
    // the recording itself; the recorded file stays, and its path is
    // returned when this call stopped it.
    QCoro::Task<std::optional<QString>> StopRecorderAsync();
    // Deletes a recording that the user let go when leaving.
    void DiscardRecording(const QString& path);

    // Import (transcribe_import.cpp).
    QCoro::Task<> HandleDroppedFile(QString name, std::shared_ptr<platform::IBrowserFile> file);
    QCoro::Task<std::optional<QString>> CopyIntoCacheAsync(std::shared_ptr<platform::IBrowserFile> file,
                                                           QString name);
    QCoro::Task<QString> ConvertTo16kAsync(QString inputPath);
    QCoro::Task<> ResetFileInputAsync();

    // Run (transcribe_run.cpp).
    QCoro::Task<TranscriptionDocumentPtr> TranscribeOffUiThreadAsync(QString audioPath);
    QCoro::Task<> StartRecordingAsync();
    // Polls the recorder while the recording runs: a recording that ended by
    // itself is stopped as a click would, with the cause in the status line.
    void WatchRecording();
    // That stop, holding the page (no handler does) until it ends.
    QCoro::Task<> StopInterruptedRecordingAsync(std::shared_ptr<Component> keep, QString why);
    // `why` comes before the statuses of the stop: empty for a click.
    QCoro::Task<> StopRecordingAsync(QString why = {});
    // The shared end of an import and of a recording: transcribes the audio,
    // keeps the transcript and loads the audio into the player.
    QCoro::Task<> TranscribeAndShowAsync(QString audioPath);
    // Shows a run that did not finish: cancelled, or failed (then logged
    // with `what` was transcribed).
    void ShowRunFailure(std::exception_ptr error, const QString& what);

    // Playback (transcribe_playback.cpp).
    void StartPlaybackTimer();
    QCoro::Task<> TrackPlaybackPositionAsync(std::stop_token token);
    void UpdateActiveSegmentForAutoScroll(TimeSpan position, bool playing);
    // A player operation failed, or playing stopped for `cause`: the
    // player's notice says so after `prefix`, and the log keeps it.
    void ShowPlaybackFailure(const char* prefix, const QString& cause);
    // Play, from the button or a segment, failed: the notice says so, and
    // the page shows the player as it is.
    void ShowPlayFailure(const char* prefix, const std::exception& error);

    // Re-renders now, then frees the main thread for a moment so the new
    // state is drawn before a long step starts.
    QCoro::Task<> ShowBeforeLongStepAsync();

    // Injected services.
    platform::IJSRuntime& js_;
    std::shared_ptr<WhisperLocalService> whisper_;
    std::shared_ptr<IAudioPlaybackService> audioPlayback_;
    std::shared_ptr<IAudioRecorderService> recorder_;
    std::shared_ptr<platform::IFileSaver> fileSaver_;
    std::shared_ptr<platform::Clipboard> clipboard_;
    std::shared_ptr<const platform::FileSystem> fileSystem_;
    std::shared_ptr<const AudioConverter> converter_;
    std::shared_ptr<CacheFileLedger> ledger_;

    // State: object references.
    QString recordButtonLabel_;
    QString statusMessage_;
    std::optional<QString> currentAudioPath_;
    TranscriptionDocumentPtr document_;
    QString promptText_;
    QString unsavedDialogMessage_;
    texts::DialogCaptions dialogCaptions_ = texts::TranscriptDialog;
    std::optional<platform::Reply<bool>> pendingConfirmation_;
    std::optional<QString> playbackNotice_;
    std::optional<std::stop_source> playbackTimerCts_;
    QString copyButtonLabel_;
    QString saveButtonLabel_;
    // Shared with the run's workers, so it outlives the page's hold on it.
    std::shared_ptr<std::stop_source> transcriptionCts_;

    // State: values.
    bool isRecording_ = false;
    bool isImporting_ = false;
    bool isTranscribing_ = false;
    std::optional<TranscriptionProgress> progress_;
    bool useParagraphs_ = true;
    bool useTimestamps_ = false;
    bool isSaving_ = false;
    bool saveFormatsOpen_ = false;
    bool hasUnsavedChanges_ = false;
    bool showUnsavedDialog_ = false;
    bool segmentEditorOpen_ = false;
    bool audioReady_ = false;
    bool isPlaying_ = false;
    TimeSpan playbackPosition_;
    TimeSpan playbackDuration_;
    std::optional<int> activeSegmentIndex_;
    std::optional<int> pendingScrollSegmentIndex_;
    int importPercent_ = 0;
    bool cancelRequested_ = false;

    // Not drawn: a recording's start or stop is under way (a further click
    // must not start or stop another), a question about leaving is open (a
    // second request must not ask again), and the stop of a running copy or
    // conversion on disposal or quit.
    bool recordingStartPending_ = false;
    bool recordingStopPending_ = false;
    bool leaveQuestionOpen_ = false;
    std::stop_source importStop_;
    // Ticks while a recording runs (WatchRecording); goes with the page.
    std::unique_ptr<QTimer> recordingWatch_;
    QMetaObject::Connection quitConnection_;
    // Rendering only: texts of the segment rows shared between renders.
    SegmentRowTexts segmentRowTexts_;
};

}  // namespace quorvel::components::pages
