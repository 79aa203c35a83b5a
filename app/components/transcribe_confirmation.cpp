// The unsaved-changes question, the discard of a transcript, clearing, and
// the question before the workspace is left.
#include "app/components/transcribe.h"

#include "app/components/transcribe_texts.h"
#include "app/components/workspace_log.h"
#include "core/cache_file_deletion.h"
#include "core/time_span.h"
#include "platform/device/main_thread.h"
#include "platform/ui/focused_change.h"
#include "platform/ui/ui_event.h"

#include <QFileInfo>
#include <QScopeGuard>

namespace quorvel::components::pages {
namespace {

// An answer reaches the asking action on a later turn of the event loop,
// never inside the call that gives it.
void AnswerLater(platform::Reply<bool> question, bool answer) {
    platform::MainThread::BeginInvokeOnMainThread([question, answer]() mutable { question.Complete(answer); });
}

const char* LeaveAction(LeaveReason reason) {
    switch (reason) {
    case LeaveReason::Quit: return texts::QuitAction;
    case LeaveReason::About: return texts::AboutAction;
    case LeaveReason::Updates: return texts::UpdatesAction;
    }
    return texts::QuitAction;
}

// "A recording is under way. Discard it and open About?": the action follows
// the start in lower case.
QString UnderWayQuestion(const char* start, QString action) {
    action[0] = action[0].toLower();
    return QString::fromUtf8(start) + action + QString::fromUtf8(texts::UnderWayQuestionEnd);
}

}  // namespace

void Transcribe::MarkTranscriptUnsaved() {
    if (HasTranscription()) hasUnsavedChanges_ = true;
}

QCoro::Task<bool> Transcribe::ConfirmCanReplaceTranscriptAsync(QString action) {
    co_await TakeFocusedEditAsync();
    if (!HasTranscription() || !hasUnsavedChanges_) co_return true;
    auto asking = AskAsync(QString::fromUtf8(texts::UnsavedQuestionStart) + action +
                               QString::fromUtf8(texts::UnsavedQuestionEnd),
                           texts::TranscriptDialog);
    co_return co_await std::move(asking);
}

QCoro::Task<bool> Transcribe::AskAsync(QString message, texts::DialogCaptions captions) {
    if (auto older = std::exchange(pendingConfirmation_, std::nullopt)) AnswerLater(*older, false);
    unsavedDialogMessage_ = std::move(message);
    dialogCaptions_ = captions;
    platform::Reply<bool> question;
    pendingConfirmation_ = question;
    showUnsavedDialog_ = true;
    StateHasChanged();
    co_return co_await question;
}

QCoro::Task<> Transcribe::TakeFocusedEditAsync() {
    // Only the segment boxes report their text on a change event.
    if (!HasTranscription() || !segmentEditorOpen_) co_return;
    co_await platform::ReportFocusedChangeAsync(js_);
}

void Transcribe::ResolveUnsavedConfirmation(bool answer) {
    auto question = std::exchange(pendingConfirmation_, std::nullopt);
    showUnsavedDialog_ = false;
    if (question) AnswerLater(*question, answer);
}

void Transcribe::HandleUnsavedDialogKeyDown(const platform::UiEvent& event) {
    if (event.Key == QLatin1String(texts::DismissKey)) ResolveUnsavedConfirmation(false);
}

bool Transcribe::HasWorkToLose() const {
    return (HasTranscription() && hasUnsavedChanges_) || WorkUnderWay().has_value();
}

std::optional<Transcribe::UnderWay> Transcribe::WorkUnderWay() const {
    // Stopping a recording is the start of its transcription.
    if (isTranscribing_ || isImporting_) return UnderWay::Transcription;
    if (isRecording_) return UnderWay::Recording;
    return std::nullopt;
}

QCoro::Task<bool> Transcribe::ConfirmLeaveAsync(LeaveReason reason) {
    if (leaveQuestionOpen_) co_return false;
    leaveQuestionOpen_ = true;
    const auto questionClosed = qScopeGuard([this] { leaveQuestionOpen_ = false; });
    const QString action = QString::fromUtf8(LeaveAction(reason));
    // An answer holds for what it was about: when a run ends with a
    // transcript while its question is open, the transcript is asked about.
    while (const auto underWay = WorkUnderWay()) {
        const bool recording = *underWay == UnderWay::Recording;
        auto asking = AskAsync(UnderWayQuestion(recording ? texts::RecordingUnderWayQuestionStart
                                                          : texts::TranscriptionUnderWayQuestionStart,
                                                action),
                               recording ? texts::RecordingDialog : texts::TranscriptionDialog);
        if (!co_await std::move(asking)) co_return false;
        if (WorkUnderWay() == underWay) {
            co_await StopWorkUnderWayAsync();
            co_return true;
        }
    }
    auto asking = ConfirmCanReplaceTranscriptAsync(action);
    co_return co_await std::move(asking);
}

QCoro::Task<> Transcribe::StopWorkUnderWayAsync() {
    CancelTranscription();
    importStop_.request_stop();
    // The question said so: no workspace will show this recording again.
    const auto recording = co_await StopRecorderAsync();
    if (recording && !recording->isEmpty()) DiscardRecording(*recording);
}

QCoro::Task<std::optional<QString>> Transcribe::StopRecorderAsync() {
    if (!isRecording_ || isTranscribing_) co_return std::nullopt;
    isRecording_ = false;
    recordButtonLabel_ = QString::fromUtf8(texts::RecordButtonIdleLabel);
    statusMessage_.clear();
    try {
        co_return co_await recorder_->StopAsync();
    } catch (const std::exception& error) {
        qCWarning(WorkspaceLog) << "Stopping the recording of a workspace being left failed:" << error.what();
    }
    co_return std::nullopt;
}

void Transcribe::DiscardRecording(const QString& path) {
    if (DeleteCacheFile(fileSystem_->CacheDirectory(), path) || !QFileInfo::exists(path)) {
        qCInfo(WorkspaceLog).noquote() << "The recording" << path << "was discarded as the workspace was left.";
        return;
    }
    qCWarning(WorkspaceLog).noquote() << "The discarded recording" << path << "could not be deleted.";
}

QCoro::Task<> Transcribe::ClearWorkspaceAsync() {
    // A running recording keeps its place: clearing would leave the
    // microphone running for a workspace that no longer expects it.
    if (IsBusy() || isRecording_ || recordingStartPending_) co_return;
    auto asking = ConfirmCanReplaceTranscriptAsync(QString::fromUtf8(texts::ClearAction));
    const bool replace = co_await std::move(asking);
    if (!replace) co_return;
    if (IsDisposed()) co_return;
    co_await DiscardCurrentTranscriptAsync(true);
    StateHasChanged();
}

QCoro::Task<> Transcribe::DiscardCurrentTranscriptAsync(bool resetFileInput) {
    const auto previousAudioPath = currentAudioPath_;
    ResetPlaybackState();
    co_await audioPlayback_->UnloadAsync();

    document_.reset();
    currentAudioPath_.reset();
    statusMessage_.clear();
    progress_.reset();
    saveFormatsOpen_ = false;
    hasUnsavedChanges_ = false;
    segmentEditorOpen_ = false;
    importPercent_ = 0;
    copyButtonLabel_ = QString::fromUtf8(texts::CopyButtonIdleLabel);
    saveButtonLabel_ = QString::fromUtf8(texts::SaveButtonIdleLabel);

    if (resetFileInput) co_await ResetFileInputAsync();
    if (previousAudioPath) DeleteCacheFile(fileSystem_->CacheDirectory(), *previousAudioPath);
}

}  // namespace quorvel::components::pages
