// The segment editor and synchronised playback.
#include "app/components/transcribe.h"

#include "app/components/playback_position_loop.h"
#include "app/components/playback_rules.h"
#include "app/components/playback_time.h"
#include "app/components/transcribe_texts.h"
#include "app/components/workspace_log.h"
#include "platform/ui/ui_event.h"

namespace quorvel::components::pages {

// Keeps the page's playback position, duration, playing flag and notice in step with the audio
// player, and derives from them which transcript segment is active and due to scroll into view.
// Loading comes first: until it succeeds, audioReady_ turns toggling, seeking and playing from a
// segment into no-ops. These commands await the player before they record the new state, so a
// failed step is not shown as done. A started playback also starts a polling loop, whose samples
// update the same fields until its token is stopped.
void Transcribe::ToggleTranscriptEditor() {
    segmentEditorOpen_ = !segmentEditorOpen_;
    saveFormatsOpen_ = false;
    if (segmentEditorOpen_) {
        UpdateActiveSegmentForAutoScroll(playbackPosition_, isPlaying_);
    } else {
        activeSegmentIndex_.reset();
        // Forgetting the row as well as its scroll makes it count as newly active when the editor
        // reopens during playback, so the scroll is requested again.
        pendingScrollSegmentIndex_.reset();
    }
}

void Transcribe::UpdateSegmentText(int index, QString text) {
    // Rows are rendered from the current document, but an event may still
    // name a row of an earlier, longer one.
    if (!document_ || index < 0 || index >= static_cast<int>(document_->Segments().size())) return;
    document_ = document_->WithSegmentText(index, std::move(text));
    hasUnsavedChanges_ = true;
}

// Clears only the page's view of playback; the player itself is not told to stop here.
void Transcribe::ResetPlaybackState() {
    StopPlaybackTimer();
    audioReady_ = false;
    playbackNotice_.reset();
    isPlaying_ = false;
    playbackPosition_ = TimeSpan::Zero();
    playbackDuration_ = TimeSpan::Zero();
    activeSegmentIndex_.reset();
    pendingScrollSegmentIndex_.reset();
}

// The reset comes before the load, so commands arriving during the await find audioReady_ false
// and return. A load failure ends as a notice and is not rethrown, so TranscribeAndShowAsync still
// reports a finished transcription.
QCoro::Task<> Transcribe::PrepareAudioPlaybackAsync(QString path) {
    ResetPlaybackState();
    try {
        co_await audioPlayback_->LoadAsync(path);
        audioReady_ = audioPlayback_->IsLoaded();
        playbackDuration_ = audioPlayback_->Duration();
    } catch (const std::exception& error) {
        audioReady_ = false;
        playbackDuration_ = TimeSpan::Zero();
        playbackNotice_ = QString::fromUtf8(texts::PlaybackNoticePrefix) + QString::fromUtf8(error.what());
        qCWarning(WorkspaceLog) << "The audio" << path << "cannot be played:" << error.what();
    }
}

QCoro::Task<> Transcribe::ToggleAudioPlaybackAsync() {
    if (!audioReady_) co_return;
    // A notice of an earlier failed step gives way to this one's outcome.
    playbackNotice_.reset();
    // The player is asked, not isPlaying_, because sound may have ended since the last sample.
    if (audioPlayback_->IsPlaying()) {
        try {
            co_await audioPlayback_->PauseAsync();
        } catch (const std::exception& error) {
            ShowPlaybackFailure(texts::PauseFailedNoticePrefix, QString::fromUtf8(error.what()));
            // The flag and the loop are left alone, so a player that goes on sounding is still
            // followed.
            co_return;
        }
        isPlaying_ = false;
        playbackPosition_ = audioPlayback_->Position();
        UpdateActiveSegmentForAutoScroll(playbackPosition_, false);
        StopPlaybackTimer();
        co_return;
    }
    try {
        if (ShouldRewindBeforePlay(playbackPosition_, playbackDuration_)) {
            co_await audioPlayback_->SeekAsync(TimeSpan::Zero());
            playbackPosition_ = TimeSpan::Zero();
        }
        co_await audioPlayback_->PlayAsync();
    } catch (const std::exception& error) {
        ShowPlayFailure(texts::PlaybackNoticePrefix, error);
        co_return;
    }
    isPlaying_ = true;
    UpdateActiveSegmentForAutoScroll(playbackPosition_, true);
    StartPlaybackTimer();
}

QCoro::Task<> Transcribe::SeekAudioAsync(const platform::UiEvent& event) {
    if (!audioReady_) co_return;
    const auto seconds = ParseSliderSeconds(event.Value);
    // A value that does not parse leaves the position and any earlier notice untouched.
    if (!seconds) co_return;
    const auto target = SeekTarget(*seconds, playbackDuration_);
    playbackNotice_.reset();
    try {
        co_await audioPlayback_->SeekAsync(target);
    } catch (const std::exception& error) {
        ShowPlaybackFailure(texts::SeekFailedNoticePrefix, QString::fromUtf8(error.what()));
        co_return;
    }
    playbackPosition_ = target;
    UpdateActiveSegmentForAutoScroll(playbackPosition_, isPlaying_);
}

QCoro::Task<> Transcribe::PlayFromSegmentAsync(TimeSpan start) {
    if (!audioReady_) co_return;
    playbackNotice_.reset();
    try {
        co_await audioPlayback_->SeekAsync(start);
        playbackPosition_ = start;
        // A player already sounding only needs the seek.
        if (!audioPlayback_->IsPlaying()) co_await audioPlayback_->PlayAsync();
    } catch (const std::exception& error) {
        ShowPlayFailure(texts::SegmentPlayFailedNoticePrefix, error);
        co_return;
    }
    isPlaying_ = true;
    UpdateActiveSegmentForAutoScroll(playbackPosition_, true);
    StartPlaybackTimer();
}

void Transcribe::ShowPlaybackFailure(const char* prefix, const QString& cause) {
    playbackNotice_ = QString::fromUtf8(prefix) + cause;
    qCWarning(WorkspaceLog).noquote() << *playbackNotice_;
}

// Unlike a failed pause or slider seek, a failed start may come after a seek that succeeded, so
// the flag and position are read back from the player.
void Transcribe::ShowPlayFailure(const char* prefix, const std::exception& error) {
    ShowPlaybackFailure(prefix, QString::fromUtf8(error.what()));
    // The page follows the player, which stays where it was or where its
    // sound stopped.
    StopPlaybackTimer();
    isPlaying_ = audioPlayback_->IsPlaying();
    playbackPosition_ = audioPlayback_->Position();
    UpdateActiveSegmentForAutoScroll(playbackPosition_, isPlaying_);
}

void Transcribe::StartPlaybackTimer() {
    // Ends any earlier loop first, so repeated starts do not leave two loops updating the page.
    StopPlaybackTimer();
    playbackTimerCts_.emplace();
    TrackPlaybackPositionAsync(playbackTimerCts_->get_token());
}

void Transcribe::StopPlaybackTimer() {
    // Destroying a stop source does not request a stop, so it must be requested before the reset.
    if (playbackTimerCts_) playbackTimerCts_->request_stop();
    playbackTimerCts_.reset();
}

QCoro::Task<> Transcribe::TrackPlaybackPositionAsync(std::stop_token token) {
    // The page stops the loop before it goes (disposal or destructor), so
    // `this` is alive whenever the loop applies a reading.
    auto read = [player = audioPlayback_] {
        const bool playing = player->IsPlaying();
        // An interruption is asked for only once sound has stopped, using the same reading of the
        // flag that the sample carries.
        return PlaybackSample{player->Position(), playing, playing ? std::nullopt : player->Interruption()};
    };
    auto apply = [this](PlaybackSample sample) {
        auto update = [this, sample] {
            playbackPosition_ = sample.Position;
            isPlaying_ = sample.IsPlaying;
            UpdateActiveSegmentForAutoScroll(sample.Position, sample.IsPlaying);
            if (sample.Interruption) ShowPlaybackFailure(texts::PlaybackStoppedNoticePrefix, *sample.Interruption);
            StateHasChanged();
        };
        return InvokeAsync(update);
    };
    return TrackPlaybackPosition(std::move(token), std::move(read), std::move(apply));
}

void Transcribe::UpdateActiveSegmentForAutoScroll(TimeSpan position, bool playing) {
    const auto active = segmentEditorOpen_ && playing ? FindSegmentAt(document_.get(), position) : std::nullopt;
    // Requests one scroll per change of row: samples at rows 2, 2, 3 request 2 and then 3. Pausing
    // gives no row, so resuming within row 3 requests it again.
    if (active == activeSegmentIndex_) return;
    activeSegmentIndex_ = active;
    pendingScrollSegmentIndex_ = active;
}

bool Transcribe::IsSegmentPlaying(const TranscriptionSegment& segment) const {
    return isPlaying_ && SegmentContains(segment, playbackPosition_);
}

QString Transcribe::FormatSegmentRange(const TranscriptionSegment& segment) {
    // The qualifier is needed: the bare name would find this member and call it endlessly.
    return pages::FormatSegmentRange(segment);
}

QString Transcribe::FormatSegmentTime(TimeSpan time) {
    return pages::FormatSegmentTime(time);
}

QString Transcribe::FormatPlaybackTime(TimeSpan time) {
    return pages::FormatPlaybackTime(time);
}

QString Transcribe::PlaybackDurationSeconds() const {
    return FormatSliderMaximum(playbackDuration_);
}

}  // namespace quorvel::components::pages
