// The segment editor and synchronised playback.
#include "app/components/transcribe.h"

#include "app/components/transcribe_texts.h"
#include "core/time_display.h"
#include "platform/ui/ui_event.h"

#include <QLocale>

#include <algorithm>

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
    return isPlaying_ && segment.Start() <= playbackPosition_ && playbackPosition_ < segment.End();
}

QString Transcribe::FormatSegmentTime(TimeSpan time) {
    return FormatTimeFields(time);
}

QString Transcribe::FormatSegmentRange(const TranscriptionSegment& segment) {
    return FormatSegmentTime(segment.Start()) + TimeRangeSeparator.toString() + FormatSegmentTime(segment.End());
}

QString Transcribe::FormatPlaybackTime(TimeSpan time) {
    const TimeSpan shown = std::max(time, TimeSpan::Zero());
    QString out;
    if (shown >= TimeSpan(TimeSpan::TicksPerHour)) {
        out += QString::number(shown.Hours());
        out += TimeFieldSeparator;
        AppendDigits(out, shown.Minutes(), TimeFieldFormat);
    } else {
        out += QString::number(shown.Ticks() / TimeSpan::TicksPerMinute);
    }
    out += TimeFieldSeparator;
    AppendDigits(out, shown.Seconds(), TimeFieldFormat);
    return out;
}

QString Transcribe::PlaybackDurationSeconds() const {
    return QString::number(std::max(playbackDuration_.TotalSeconds(), 0.01), 'g', QLocale::FloatingPointShortest);
}

}  // namespace quorvel::components::pages
