/*
 * Forwards each player call as a step to an audio device thread and turns a missing answer into a
 * default result and a fault. Steps go through Ask, which lets go of a player that does not
 * answer. Only PrepareToPlay and Play pass through Ready first, so only they open a replacement;
 * the other calls then work from the values kept here. time_ outlives the player and carries the
 * position over to the next one.
 */
#include "core/threaded_audio_player.h"

#include "core/wav_audio_player.h"

#include <QMediaDevices>

namespace quorvel {

AudioPlayerCreation ThreadedAudioPlayer::Create(Opening open, std::shared_ptr<AudioDeviceThread> thread) {
    // Qt Multimedia's audio engine belongs to the thread that first asks for
    // a device, and reconnects to a sound server that went away from that
    // thread's event loop: the main thread's, not a device thread's that may
    // be held up.
    QMediaDevices::audioOutputs();
    std::unique_ptr<ThreadedAudioPlayer> player(new ThreadedAudioPlayer(std::move(open), std::move(thread)));
    if (auto error = player->Open()) return {nullptr, std::move(error)};
    return {std::move(player), std::nullopt};
}

AudioPlayerFactory ThreadedAudioPlayer::Factory() {
    const auto [thread, server] = ConnectedThread();
    return [thread, server](const QUrl& url) {
        return Create([url, server] { return WavAudioPlayer::FromUrl(url, server); }, thread);
    };
}

AudioPlayerFactory ThreadedAudioPlayer::FactoryOn(const QAudioDevice& device) {
    const auto [thread, server] = ConnectedThread();
    return [thread, server, device](const QUrl& url) {
        return Create([url, device, server] { return WavAudioPlayer::FromUrlOn(url, device, server); }, thread);
    };
}

ThreadedAudioPlayer::ThreadedAudioPlayer(Opening open, std::shared_ptr<AudioDeviceThread> thread)
    : open_(std::move(open)), thread_(std::move(thread)) {}

ThreadedAudioPlayer::~ThreadedAudioPlayer() {
    thread_->Dispose(std::move(player_));
}

std::optional<platform::AudioError> ThreadedAudioPlayer::Open() {
    thread_->Dispose(std::move(player_));
    // The step gets its own copy of open_: the member is needed for later openings, and the step
    // may still be running after the wait has ended.
    auto opened = thread_->Ask([open = open_]() -> std::shared_ptr<AudioPlayerCreation> {
        // Shared, so that what is made here is destroyed here too.
        return std::make_shared<AudioPlayerCreation>(open());
    });
    if (!opened) return platform::AudioError{QString::fromUtf8(NoAnswerText)};
    auto creation = std::move(*opened);
    // A creation with neither player nor error also counts as a failure. It yields a default
    // AudioError, because an empty result would tell the caller that the opening worked.
    if (creation->Error || !creation->Player) {
        auto error = creation->Error;
        thread_->Dispose(std::move(creation));
        return error ? error : platform::AudioError{};
    }
    player_ = std::shared_ptr<AudioPlayer>(std::move(creation->Player));
    thread_->Dispose(std::move(creation));
    duration_ = player_->Duration();
    return std::nullopt;
}

template <typename F>
auto ThreadedAudioPlayer::Ask(F call) const -> std::optional<std::invoke_result_t<F&, AudioPlayer&>> {
    if (!player_) return std::nullopt;
    // The step holds its own reference, so the player stays alive while the step runs, even if
    // player_ is let go meanwhile.
    auto result = thread_->Ask([player = player_, call = std::move(call)]() mutable { return call(*player); });
    if (!result) {
        thread_->Dispose(std::move(player_));
        fault_ = QString::fromUtf8(NoAnswerText);
    }
    return result;
}

bool ThreadedAudioPlayer::Ready() {
    if (player_) return true;
    if (auto error = Open()) {
        fault_ = platform::DescriptionOf(error).value_or(QString::fromUtf8(NoAnswerText));
        return false;
    }
    // Cleared before the seek, so that a seek without an answer can set the fault again. Ready
    // still returns true in that case, but the caller's own Ask then finds no player and gives
    // false.
    fault_.reset();
    const double time = time_;
    Ask([time](AudioPlayer& player) {
        player.SetCurrentTime(time);
        return true;
    });
    return true;
}

bool ThreadedAudioPlayer::PrepareToPlay() {
    return Ready() && Ask([](AudioPlayer& player) { return player.PrepareToPlay(); }).value_or(false);
}

bool ThreadedAudioPlayer::Play() {
    return Ready() && Ask([](AudioPlayer& player) { return player.Play(); }).value_or(false);
}

void ThreadedAudioPlayer::Pause() {
    // Pausing and reading the position share one step, so they cost one wait. Without an answer
    // time_ keeps its earlier value.
    if (const auto time = Ask([](AudioPlayer& player) {
            player.Pause();
            return player.CurrentTime();
        }))
        time_ = *time;
}

void ThreadedAudioPlayer::Stop() {
    // Pausing first stores the position in time_; it is not read again after the stop.
    Pause();
    Ask([](AudioPlayer& player) {
        player.Stop();
        return true;
    });
}

bool ThreadedAudioPlayer::Playing() const {
    return Ask([](AudioPlayer& player) { return player.Playing(); }).value_or(false);
}

std::optional<QString> ThreadedAudioPlayer::Fault() const {
    // The fault kept here comes first, then the player's own. If the player fails to answer this
    // very question, Ask sets fault_, and the last line returns it.
    if (fault_) return fault_;
    if (auto fault = Ask([](AudioPlayer& player) { return player.Fault(); })) return *fault;
    return fault_;
}

double ThreadedAudioPlayer::CurrentTime() const {
    if (const auto time = Ask([](AudioPlayer& player) { return player.CurrentTime(); })) time_ = *time;
    return time_;
}

void ThreadedAudioPlayer::SetCurrentTime(double seconds) {
    // Stored before asking, so a seek made while there is no player still decides where the next
    // one starts. An answer then replaces it with the position the player really took.
    time_ = seconds;
    if (const auto time = Ask([seconds](AudioPlayer& player) {
            player.SetCurrentTime(seconds);
            return player.CurrentTime();
        }))
        time_ = *time;
}

}  // namespace quorvel
