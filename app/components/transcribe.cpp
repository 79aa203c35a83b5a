#include "app/components/transcribe.h"

#include "app/components/audio_converter.h"
#include "app/components/transcribe_texts.h"
#include "core/cache_file_deletion.h"
#include "core/transcription_formatter.h"
#include "platform/device/app_info.h"
#include "platform/device/main_thread.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QJsonArray>

#include <chrono>

namespace quorvel::components::pages {

Transcribe::Transcribe(const platform::PageServices& page)
    : js_(page.Js),
      whisper_(page.Services.GetRequiredService<WhisperLocalService>()),
      audioPlayback_(page.Services.GetRequiredService<IAudioPlaybackService>()),
      recorder_(page.Services.GetRequiredService<IAudioRecorderService>()),
      fileSaver_(page.Services.GetRequiredService<platform::IFileSaver>()),
      clipboard_(page.Services.GetRequiredService<platform::Clipboard>()),
      fileSystem_(page.Services.GetRequiredService<platform::FileSystem>()),
      converter_(page.Services.GetRequiredService<AudioConverter>()),
      ledger_(page.Services.GetRequiredService<CacheFileLedger>()),
      recordButtonLabel_(QString::fromUtf8(texts::RecordButtonIdleLabel)),
      unsavedDialogMessage_(QString::fromUtf8(texts::UnsavedDialogInitialMessage)),
      copyButtonLabel_(QString::fromUtf8(texts::CopyButtonIdleLabel)),
      saveButtonLabel_(QString::fromUtf8(texts::SaveButtonIdleLabel)) {
    // Quitting must not wait for a copy or a conversion of a long file to
    // finish, and takes the current audio file with it: nothing can show it
    // again.
    if (auto* app = QCoreApplication::instance()) {
        quitConnection_ = QObject::connect(app, &QCoreApplication::aboutToQuit, [this] {
            importStop_.request_stop();
            if (currentAudioPath_) DeleteCacheFile(fileSystem_->CacheDirectory(), *currentAudioPath_);
        });
    }
}

Transcribe::~Transcribe() {
    QObject::disconnect(quitConnection_);
    // A page dropped without its disposal: the position loop must not outlive it.
    StopPlaybackTimer();
}

bool Transcribe::HasTranscription() const {
    return document_ && !document_->Segments().empty();
}

QString Transcribe::TranscriptionText() const {
    return document_ ? TranscriptionFormatter::FormatText(document_, useParagraphs_, useTimestamps_) : QString();
}

QString Transcribe::TranscriptStatusText() const {
    if (!HasTranscription()) return QString::fromUtf8(texts::NoTranscriptText);
    return QString::fromUtf8(hasUnsavedChanges_ ? texts::UnsavedTranscriptText : texts::SavedTranscriptText);
}

QString Transcribe::DisplayVersion() {
    return platform::AppInfo::VersionString();
}

QCoro::Task<> Transcribe::OnAfterRenderAsync(bool firstRender) {
    if (firstRender) {
        const QJsonArray ids{QString::fromUtf8(texts::DropZoneElementId), QString::fromUtf8(texts::FileInputElementId)};
        auto wiring = js_.InvokeVoidAsync(QString::fromUtf8(texts::WireDropZoneFunction), ids);
        co_await std::move(wiring);
    }
    if (pendingScrollSegmentIndex_) {
        const int index = *std::exchange(pendingScrollSegmentIndex_, std::nullopt);
        if (segmentEditorOpen_) {
            const QJsonArray rowId{QString::fromUtf8(texts::SegmentRowIdPrefix) + QString::number(index)};
            auto scrolling = js_.InvokeVoidAsync(QString::fromUtf8(texts::ScrollSegmentIntoViewFunction), rowId);
            co_await std::move(scrolling);
        }
    }
}

QCoro::Task<> Transcribe::DisposeAsync() {
    if (auto question = std::exchange(pendingConfirmation_, std::nullopt)) {
        // Answered on a later turn, as every answer is: the asking action
        // never runs inside the disposal.
        platform::MainThread::BeginInvokeOnMainThread([reply = *question]() mutable { reply.Complete(false); });
    }
    if (transcriptionCts_) transcriptionCts_->request_stop();
    importStop_.request_stop();
    StopPlaybackTimer();
    // The microphone never stays on without its page. A start still under way
    // stops it itself when it sees the page gone. Left without a question
    // (the process ends on a signal), the recording is kept.
    co_await StopRecorderAsync();
    co_await audioPlayback_->UnloadAsync();
}

QCoro::Task<> Transcribe::ShowBeforeLongStepAsync() {
    StateHasChanged();
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
}

}  // namespace quorvel::components::pages
