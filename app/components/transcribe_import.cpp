// Import: the file input's change, the copy into the cache, the conversion to
// 16 kHz WAV and the hand-over to the transcription run.
#include "app/components/transcribe.h"

#include "app/components/audio_converter.h"
#include "app/components/cache_files.h"
#include "app/components/import_copier.h"
#include "app/components/transcribe_texts.h"
#include "app/components/workspace_log.h"
#include "base/error_text.h"
#include "base/errors.h"
#include "core/application_files.h"
#include "core/thread_pool_task.h"
#include "platform/ui/ui_event.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

namespace quorvel::components::pages {
// Takes a chosen file through checks, a cache copy and a conversion to a transcript. Everything
// that can refuse the file comes before the old transcript is discarded, so a refusal costs
// nothing. isImporting_ covers the copy and isTranscribing_ the conversion and the run, while
// importStop_ can end either the copy or the conversion. The page may be disposed during a wait,
// so IsDisposed is checked again before work goes on.
QCoro::Task<> Transcribe::OnInputFileChange(const platform::UiEvent& event) {
    auto file = event.File();
    if (!file) co_return;
    // Refused while busy or recording; the input is cleared so that choosing
    // the same file later fires a change again.
    if (IsBusy() || isRecording_ || recordingStartPending_) {
        co_await ResetFileInputAsync();
        co_return;
    }
    // A file the copy would refuse must not cost the transcript it would replace.
    if (file->Size() > ImportCopier::MaxBytes) {
        // The exception is built only for its message and is not thrown. A file of exactly
        // MaxBytes passes this check.
        const QString refusal =
            QString::fromUtf8(platform::FileSizeLimitExceeded(file->Size(), ImportCopier::MaxBytes).what());
        statusMessage_ = QString::fromUtf8(texts::TranscriptionErrorPrefix) + refusal;
        qCWarning(WorkspaceLog).noquote() << "Importing" << file->Name() << "refused:" << refusal;
        co_await ResetFileInputAsync();
        co_return;
    }
    auto asking = ConfirmCanReplaceTranscriptAsync(QString::fromUtf8(texts::ImportAction));
    const bool replace = co_await std::move(asking);
    // Checked before the answer is looked at: a disposed page has no file input left to reset.
    if (IsDisposed()) co_return;
    if (!replace) {
        co_await ResetFileInputAsync();
        co_return;
    }
    // False leaves the file input alone, because the chosen file has yet to be read;
    // HandleDroppedFile resets it at the end.
    co_await DiscardCurrentTranscriptAsync(false);
    if (IsDisposed()) co_return;
    // Taken before the call, because file is empty once it has been moved from.
    const QString name = file->Name();
    auto importing = HandleDroppedFile(name, std::move(file));
    co_await std::move(importing);
}

// Returns the path of the finished copy, or nullopt after putting the failure in the status line,
// so the caller has nothing more to report.
QCoro::Task<std::optional<QString>> Transcribe::CopyIntoCacheAsync(
    std::shared_ptr<platform::IBrowserFile> file, QString name) {
    const QString copyPath = QDir(fileSystem_->CacheDirectory())
                                 .filePath(FreshCacheFileName(QString::fromUtf8(texts::ImportCopyPrefix),
                                                              ImportExtension(name)));
    isImporting_ = true;
    importPercent_ = 0;
    StateHasChanged();
    // Percentages arrive from the copy's thread; each change is one render.
    auto onPercent = [this](int percent) {
        Dispatch([this, percent] {
            // A percentage dispatched late is dropped once the copy has ended; otherwise it could
            // overwrite the 100 that HandleDroppedFile sets, for example with 97.
            if (!isImporting_) return;
            importPercent_ = percent;
            StateHasChanged();
        });
    };
    // The failure is kept instead of being handled in the catch, so that one line resets
    // isImporting_ for both outcomes.
    std::exception_ptr failure;
    try {
        // Registered before the first byte is written, so the ledger also knows of a copy that
        // stops half-way.
        ledger_->Own(copyPath, CacheFileLedger::Kind::Transient);
        co_await ImportCopier::CopyAsync(file, copyPath, std::move(onPercent), ImportCopier::MaxBytes,
                                         importStop_.get_token());
    } catch (...) {
        failure = std::current_exception();
    }
    isImporting_ = false;
    if (!failure) co_return copyPath;
    statusMessage_ = QString::fromUtf8(texts::TranscriptionErrorPrefix) + DescribeError(failure);
    qCWarning(WorkspaceLog).noquote() << "Importing" << name << "failed:" << DescribeError(failure);
    StateHasChanged();
    co_return std::nullopt;
}

QCoro::Task<> Transcribe::HandleDroppedFile(QString name, std::shared_ptr<platform::IBrowserFile> file) {
    // Set before the copy starts, whose first render then shows it.
    statusMessage_ = QString::fromUtf8(texts::ImportingStatus);
    const auto copyPath = co_await CopyIntoCacheAsync(file, name);
    if (!copyPath) {
        if (!IsDisposed()) co_await ResetFileInputAsync();
        co_return;
    }
    if (IsDisposed()) {
        // The page went away during the copy, so no conversion will follow to use the file and
        // remove it.
        QFile::remove(*copyPath);
        co_return;
    }

    importPercent_ = 100;
    // Takes over from isImporting_. WorkUnderWay answers Transcription for either flag, so the
    // question before leaving treats the copy and the run as the same work.
    isTranscribing_ = true;
    co_await ShowBeforeLongStepAsync();
    try {
        statusMessage_ = QString::fromUtf8(texts::ConvertingStatus);
        co_await ShowBeforeLongStepAsync();
        const QString converted = co_await ConvertTo16kAsync(*copyPath);
        // Only the converted file is needed from here on, so the copy does not take up cache space
        // during the transcription.
        QFile::remove(*copyPath);
        // DiscardCurrentTranscriptAsync deletes the file named here when the transcript is
        // replaced or cleared.
        currentAudioPath_ = converted;
        // Thrown rather than returned, so that a disposed page still passes through the catch and
        // the clean-up below it.
        if (IsDisposed()) throw OperationCanceled();
        statusMessage_ = QString::fromUtf8(texts::TranscribingStatus);
        co_await ShowBeforeLongStepAsync();
        co_await TranscribeAndShowAsync(converted);
    } catch (...) {
        ShowRunFailure(std::current_exception(), name);
    }
    // The copy is gone after a conversion; after a failed one it goes here.
    QFile::remove(*copyPath);
    isTranscribing_ = false;
    StateHasChanged();
    // Last, after success and failure alike, so that the same file can be chosen again.
    if (!IsDisposed()) co_await ResetFileInputAsync();
}

// Runs the converter on the thread pool and returns the path of the new WAV file. A conversion
// that throws leaves no path to return, and HandleDroppedFile's catch deals with it.
QCoro::Task<QString> Transcribe::ConvertTo16kAsync(QString inputPath) {
    const QString output = QDir(fileSystem_->CacheDirectory())
                               .filePath(FreshCacheFileName(QString::fromUtf8(texts::ConvertedFilePrefix),
                                                            QString::fromUtf8(WavFileExtension)));
    ledger_->Own(output, CacheFileLedger::Kind::Transient);
    // The job holds its own copies of all it uses, so it does not reach into the component from
    // the pool thread. Its token comes from the same source as the copy's, so one stop request
    // covers both steps.
    auto job = [converter = converter_, inputPath, output, stop = importStop_.get_token()] {
        converter->Convert(inputPath, output, stop);
    };
    co_await RunOnThreadPool(std::move(job));
    co_return output;
}

// Clears the choice through a script function in the page, which is why callers that may outlive
// the page check IsDisposed first.
QCoro::Task<> Transcribe::ResetFileInputAsync() {
    const QJsonArray inputId{QString::fromUtf8(texts::FileInputElementId)};
    auto reset = js_.InvokeVoidAsync(QString::fromUtf8(texts::ResetFileInputFunction), inputId);
    co_await std::move(reset);
}

}  // namespace quorvel::components::pages
