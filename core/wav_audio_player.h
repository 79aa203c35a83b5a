#pragma once
// Plays a PCM WAV file of the kind the recogniser reads (16 kHz; 8, 16, 24 or
// 32 bits; any channel count) on the default audio output through Qt
// Multimedia's QAudioSink. The length is exact from the header at opening;
// the position is the output's own count of what it played. Each start of
// playback is a fresh output, reading a fresh stream from the current time,
// so a pause or a seek never leaves stale audio queued (and a sink stopped
// and started again on a new stream falls silent after a few rounds).
// Between runs a paused output of its own stays open: a sound server's sink
// that no stream holds may render seconds of silence ahead, and a new run
// then waits behind it. Main thread only, with an event loop: the end of the
// audio is noticed there.
#include "core/audio_player.h"
#include "core/wav_format.h"
#include "core/wav_pcm_stream.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QFile>
#include <QTimer>

#include <memory>
#include <vector>

namespace quorvel {

class WavAudioPlayer final : public AudioPlayer {
public:
    // Fails, with a description, for a location that is not a local file, a
    // file that cannot be read or is not such a WAV file, or a missing or
    // unfit output.
    static AudioPlayerCreation FromUrl(const QUrl& url);
    // The same on a given output instead of the default one.
    static AudioPlayerCreation FromUrlOn(const QUrl& url, const QAudioDevice& device);

    ~WavAudioPlayer() override;

    bool PrepareToPlay() override;
    bool Play() override;
    void Pause() override;
    void Stop() override;

    bool Playing() const override { return playing_; }
    double CurrentTime() const override;
    void SetCurrentTime(double seconds) override;
    double Duration() const override;

private:
    WavAudioPlayer(std::unique_ptr<QFile> file, const WavFormat& format, quint64 frameCount,
                   const QAudioDevice& device);

    // Opens the paused output that holds the device between runs.
    bool OpenStandby();
    // Starts a new output stream at the frame nearest to `seconds`.
    bool StartAt(double seconds);
    // Ends the output stream; the position stays where it was last set.
    void Halt();
    void OnStateChanged(const QAudioSink* sink, QAudio::State state);

    // Hands an ended run's output to retired_; the event loop deletes it.
    void Retire(std::unique_ptr<QAudioSink> sink);

    std::unique_ptr<QFile> file_;
    WavFormat format_;
    quint64 frameCount_;
    QAudioDevice device_;
    // The output of the current run, none between runs.
    std::unique_ptr<QAudioSink> sink_;
    // Ended runs' outputs, deleted from the event loop (a run may end inside
    // its output's own signal) or with the player at the latest: an output
    // still open when the process ends crashes the audio engine's teardown.
    std::vector<std::unique_ptr<QAudioSink>> retired_;
    // Paused from its start, never fed: from PrepareToPlay to Stop. It emits
    // nothing to us, so it is deleted at once.
    std::unique_ptr<QAudioSink> standby_;
    // What the sink reads; its child, so that it goes only with it.
    WavPcmStream* stream_ = nullptr;
    QTimer endTimer_;
    bool playing_ = false;
    // The current time when not playing; where the output stream began when playing.
    double position_ = 0;
};

}  // namespace quorvel
