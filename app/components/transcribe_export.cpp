// Copy and save.
#include "app/components/transcribe.h"

#include "app/components/transcribe_texts.h"
#include "app/components/workspace_log.h"
#include "base/error_text.h"
#include "base/errors.h"
#include "core/transcription_formatter.h"
#include "platform/device/main_thread.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QLocale>

#include <chrono>

namespace quorvel::components::pages {
namespace {

// Puts the transcript on the clipboard or writes it to a file in a chosen format, and reports the
// outcome through button captions and the status line. Both actions refuse to start without a
// transcript or while the workspace is busy. A save closes the format menu, formats the text,
// opens the save dialog on the main thread and then sorts the result into saved, cancelled or
// failed. Only a completed save can clear hasUnsavedChanges_, which decides whether replacing the
// transcript is asked about first.
constexpr std::chrono::milliseconds CaptionPause{2000};

// Rethrowing is the way to learn the type behind an exception_ptr. The pointer must hold an
// exception, since rethrowing a null one is undefined behaviour.
bool IsCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const OperationCanceled&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Nothing is put between the prefix, the date and the extension, so any separator has to come from
// those parts themselves.
QString SuggestedTranscriptFileName(TranscriptionExportFormat format, const QDateTime& localTime) {
    // The C locale, whatever the user's: digits stay ASCII and no separator
    // of the user's date format (a slash, a colon) reaches the name.
    return QString::fromUtf8(texts::SaveFileNamePrefix) +
           QLocale::c().toString(localTime, QString::fromUtf8(texts::SaveFileDatePattern)) +
           TranscriptionFormatter::GetFileExtension(format);
}

}  // namespace

QCoro::Task<> Transcribe::CopyToClipboard() {
    if (!HasTranscription() || IsBusy()) co_return;
    co_await clipboard_->SetTextAsync(TranscriptionText());
    copyButtonLabel_ = QString::fromUtf8(texts::CopyButtonCopiedLabel);
    StateHasChanged();
    co_await QCoro::sleepFor(CaptionPause);
    copyButtonLabel_ = QString::fromUtf8(texts::CopyButtonIdleLabel);
    StateHasChanged();
}

void Transcribe::ToggleSaveFormats() {
    // The busy check applies to opening and closing alike; CloseSaveFormats has none, so the menu
    // can still be dismissed during work.
    if (!IsBusy()) saveFormatsOpen_ = !saveFormatsOpen_;
}

void Transcribe::CloseSaveFormats() { saveFormatsOpen_ = false; }

void Transcribe::HandleSaveFormatsKeyDown(const platform::UiEvent& event) {
    if (event.Key == QLatin1String(texts::DismissKey)) CloseSaveFormats();
}

QCoro::Task<> Transcribe::SaveTranscriptionAsync(TranscriptionExportFormat format) {
    saveFormatsOpen_ = false;
    if (!HasTranscription() || !document_ || IsBusy()) {
        statusMessage_ = QString::fromUtf8(texts::SaveRefusedStatus);
        co_return;
    }
    isSaving_ = true;
    saveButtonLabel_ = QString::fromUtf8(texts::SaveButtonSavingLabel);
    statusMessage_ = QString::fromUtf8(texts::SavingStatus);
    StateHasChanged();
    try {
        // Kept for the comparison after the dialog, which tells whether the document is still the
        // one that was written.
        const auto saved = document_;
        const auto fileName = SuggestedTranscriptFileName(format, QDateTime::currentDateTime());
        // The text is fixed before the dialog opens, so format options changed meanwhile do not
        // reach the file.
        const auto text = TranscriptionFormatter::FormatExport(saved, format, useParagraphs_, useTimestamps_);
        // QString::toUtf8 writes no byte-order mark.
        auto save = [saver = fileSaver_, fileName, bytes = text.toUtf8()]() {
            return saver->SaveAsync(fileName, bytes, std::stop_token());
        };
        // Two waits follow: the first yields the save operation once it has been started on the
        // main thread, the second yields its result.
        auto dialog = platform::MainThread::InvokeOnMainThreadAsync(std::move(save));
        auto saving = co_await std::move(dialog);
        const auto result = co_await std::move(saving);
        if (result.IsSuccessful()) {
            // An edit made while the dialog was open is not in the file.
            if (document_ == saved) hasUnsavedChanges_ = false;
            saveButtonLabel_ = QString::fromUtf8(texts::SaveButtonSavedLabel);
            statusMessage_ = TranscriptionFormatter::GetDisplayName(format) + QString::fromUtf8(texts::SavedToText) +
                             result.FilePath;
            // Rendered before the pause, so the saved caption stays visible for two seconds until
            // the shared ending restores the idle one.
            StateHasChanged();
            co_await QCoro::sleepFor(CaptionPause);
        } else if (IsCancellation(result.Exception)) {
            statusMessage_ = QString::fromUtf8(texts::SaveCancelledStatus);
        } else {
            const auto message = DescribeError(result.Exception, QString::fromUtf8(texts::SaveFailedFallback));
            statusMessage_ = QString::fromUtf8(texts::SaveFailedPrefix) + message;
            qCWarning(WorkspaceLog) << "Saving the transcript failed:" << message;
        }
    } catch (const std::exception& error) {
        statusMessage_ = QString::fromUtf8(texts::SaveErrorPrefix) + QString::fromUtf8(error.what());
        qCWarning(WorkspaceLog) << "The transcript could not be saved:" << error.what();
    }
    isSaving_ = false;
    saveButtonLabel_ = QString::fromUtf8(texts::SaveButtonIdleLabel);
    StateHasChanged();
}

}  // namespace quorvel::components::pages
