// The segment editor and synchronised playback.
#include "app/components/transcribe.h"

#include "app/components/playback_rules.h"
#include "app/components/playback_time.h"
#include "app/components/transcribe_texts.h"
#include "platform/ui/ui_event.h"

namespace quorvel::components::pages {

void Transcribe::ToggleTranscriptEditor() {
    segmentEditorOpen_ = !segmentEditorOpen_;
    saveFormatsOpen_ = false;
    if (segmentEditorOpen_) {
        UpdateActiveSegmentForAutoScroll(playbackPosition_, isPlaying_);
    } else {
        activeSegmentIndex_.reset();
        pendingScrollSegmentIndex_.reset();
    }
}

void Transcribe::UpdateSegmentText(int index, QString text) {
    if (!document_) return;
    document_ = document_->WithSegmentText(index, std::move(text));
    hasUnsavedChanges_ = true;
}

QCoro::Task<> Transcribe::PrepareAudioPlaybackAsync(QString path) {
    StopPlaybackTimer();
    audioReady_ = false;
    playbackNotice_.reset();
    isPlaying_ = false;
    playbackPosition_ = TimeSpan::Zero();
    playbackDuration_ = TimeSpan::Zero();
    activeSegmentIndex_.reset();
    pendingScrollSegmentIndex_.reset();
    try {
        co_await audioPlayback_->LoadAsync(path);
        audioReady_ = audioPlayback_->IsLoaded();
        playbackDuration_ = audioPlayback_->Duration();
    } catch (const std::exception& error) {
        audioReady_ = false;
        playbackDuration_ = TimeSpan::Zero();
        playbackNotice_ = QString::fromUtf8(texts::PlaybackNoticePrefix) + QString::fromUtf8(error.what());
    }
}

QCoro::Task<> Transcribe::ToggleAudioPlaybackAsync() {
    // Built with the segment editor's playback.
    co_return;
}

QCoro::Task<> Transcribe::SeekAudioAsync(const platform::UiEvent&) {
    // Built with the segment editor's playback.
    co_return;
}

QCoro::Task<> Transcribe::PlayFromSegmentAsync(TimeSpan) {
    // Built with the segment editor's playback.
    co_return;
}

void Transcribe::StartPlaybackTimer() {
    // Built with the segment editor's playback.
}

void Transcribe::StopPlaybackTimer() {
    if (playbackTimerCts_) playbackTimerCts_->request_stop();
    playbackTimerCts_.reset();
}

QCoro::Task<> Transcribe::TrackPlaybackPositionAsync(std::stop_token) {
    // Built with the segment editor's playback.
    co_return;
}

void Transcribe::UpdateActiveSegmentForAutoScroll(TimeSpan, bool) {
    // Built with the segment editor's playback.
}

bool Transcribe::IsSegmentPlaying(const TranscriptionSegment& segment) const {
    return isPlaying_ && SegmentContains(segment, playbackPosition_);
}

QString Transcribe::FormatSegmentTime(TimeSpan time) { return pages::FormatSegmentTime(time); }

QString Transcribe::FormatSegmentRange(const TranscriptionSegment& segment) {
    return pages::FormatSegmentRange(segment);
}

QString Transcribe::FormatPlaybackTime(TimeSpan time) { return pages::FormatPlaybackTime(time); }

QString Transcribe::PlaybackDurationSeconds() const { return FormatSliderMaximum(playbackDuration_); }

}  // namespace quorvel::components::pages
