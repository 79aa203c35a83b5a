// Copy and save.
#include "app/components/transcribe.h"

namespace quorvel::components::pages {

QCoro::Task<> Transcribe::CopyToClipboard() {
    // Built with copy and save.
    co_return;
}

void Transcribe::ToggleSaveFormats() {
    if (!IsBusy()) saveFormatsOpen_ = !saveFormatsOpen_;
}

QCoro::Task<> Transcribe::SaveTranscriptionAsync(TranscriptionExportFormat) {
    // Built with copy and save.
    co_return;
}

}  // namespace quorvel::components::pages
