// The unsaved-changes question, the discard of a transcript, clearing, and
// the question before the workspace is left.
#include "app/components/transcribe.h"

#include "app/components/transcribe_texts.h"
#include "core/cache_file_deletion.h"
#include "core/time_span.h"
#include "platform/device/main_thread.h"
#include "platform/ui/ui_event.h"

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

}  // namespace

void Transcribe::MarkTranscriptUnsaved() {
    if (HasTranscription()) hasUnsavedChanges_ = true;
}

QCoro::Task<bool> Transcribe::ConfirmCanReplaceTranscriptAsync(QString action) {
    if (!HasTranscription() || !hasUnsavedChanges_) co_return true;
    if (auto older = std::exchange(pendingConfirmation_, std::nullopt)) AnswerLater(*older, false);
    unsavedDialogMessage_ = QString::fromUtf8(texts::UnsavedQuestionStart) + action +
                            QString::fromUtf8(texts::UnsavedQuestionEnd);
    platform::Reply<bool> question;
    pendingConfirmation_ = question;
    showUnsavedDialog_ = true;
    StateHasChanged();
    co_return co_await question;
}

void Transcribe::ResolveUnsavedConfirmation(bool answer) {
    auto question = std::exchange(pendingConfirmation_, std::nullopt);
    showUnsavedDialog_ = false;
    if (question) AnswerLater(*question, answer);
}

void Transcribe::HandleUnsavedDialogKeyDown(const platform::UiEvent& event) {
    if (event.Key == QLatin1String(texts::DismissKey)) ResolveUnsavedConfirmation(false);
}

bool Transcribe::HasWorkToLose() const { return HasTranscription() && hasUnsavedChanges_; }

QCoro::Task<bool> Transcribe::ConfirmLeaveAsync(LeaveReason reason) {
    if (leaveQuestionOpen_) co_return false;
    leaveQuestionOpen_ = true;
    auto asking = ConfirmCanReplaceTranscriptAsync(QString::fromUtf8(LeaveAction(reason)));
    const bool leave = co_await std::move(asking);
    leaveQuestionOpen_ = false;
    co_return leave;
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
