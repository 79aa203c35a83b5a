#pragma once
// Plays a PCM WAV file of the kind the recogniser reads (16 kHz; 8, 16, 24 or
// 32 bits; any channel count) through Qt Multimedia's QAudioSink, on the
// output that is the default when each run starts (or on one given output).
// The length is exact from the header at opening; the position is the
// output's own count of what it played. Each start of playback is a fresh
// output, reading a fresh stream from the current time, so a pause or a seek
// never leaves stale audio queued (and a sink stopped and started again on a
// new stream falls silent after a few rounds). For a while after a run or a
// preparation a paused output of its own stays open on the device of the
// next run: a sound server's sink that no stream holds may render seconds of
// silence ahead, and a new run then waits behind it. A run whose output
// fails, or that has no output left, ends where the sound stopped, with the
// cause in Fault.
// One thread with an event loop: the end of the audio is noticed there. Qt
// Multimedia may wait there for ever on a device that goes away while it is
// opened: ThreadedAudioPlayer keeps that wait off the main thread.
#include "core/audio_player.h"
#include "core/wav_format.h"
#include "core/wav_pcm_stream.h"
#include "platform/audio/sound_server_link.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QFile>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

namespace quorvel {

class WavAudioPlayer final : public AudioPlayer {
public:
    // Fails, with a description, for a location that is not a local file, a
    // file that cannot be read or is not such a WAV file, or no fit output.
    // `server` names the default output of the moment; the player keeps it.
    static AudioPlayerCreation FromUrl(const QUrl& url, std::shared_ptr<platform::SoundServerLink> server);
    // The same on a given output instead of the default of the moment.
    static AudioPlayerCreation FromUrlOn(const QUrl& url, const QAudioDevice& device,
                                         std::shared_ptr<platform::SoundServerLink> server);

    ~WavAudioPlayer() override;

    bool PrepareToPlay() override;
    bool Play() override;
    void Pause() override;
    void Stop() override;

    bool Playing() const override { return playing_; }
    std::optional<QString> Fault() const override { return fault_; }
    double CurrentTime() const override;
    void SetCurrentTime(double seconds) override;
    double Duration() const override;

private:
    WavAudioPlayer(std::unique_ptr<QFile> file, const WavFormat& format, quint64 frameCount,
                   std::optional<QAudioDevice> fixedDevice, std::shared_ptr<platform::SoundServerLink> server);
    static AudioPlayerCreation Open(const QUrl& url, const std::optional<QAudioDevice>& fixedDevice,
                                    std::shared_ptr<platform::SoundServerLink> server);

    // The output the next run plays on, now; none, with the fault set, when
    // there is no fit one.
    std::optional<QAudioDevice> PickOutput();
    // Opens the paused output that holds `device` between runs.
    bool OpenStandby(const QAudioDevice& device);
    // Starts a new output stream on the output of the moment at the frame
    // nearest to `seconds`.
    bool StartAt(double seconds);
    // Ends the output stream; the position stays where it was last set.
    void Halt();
    // Ends a run whose output went away, where its sound stopped.
    void Interrupt(QString cause);
    // Closes the paused output kept between runs.
    void ReleaseStandby();
    void OnStateChanged(const QAudioSink* sink, QAudio::State state);

    // Hands an ended run's output to retired_; the event loop deletes it.
    void Retire(std::unique_ptr<QAudioSink> sink);

    std::unique_ptr<QFile> file_;
    WavFormat format_;
    quint64 frameCount_;
    std::optional<QAudioDevice> fixedDevice_;
    std::shared_ptr<platform::SoundServerLink> server_;
    // The output of the current run, none between runs.
    std::unique_ptr<QAudioSink> sink_;
    // Ended runs' outputs, deleted from the event loop (a run may end inside
    // its output's own signal) or with the player at the latest: an output
    // still open when the process ends crashes the audio engine's teardown.
    std::vector<std::unique_ptr<QAudioSink>> retired_;
    // Paused from its start, never fed: from PrepareToPlay until Stop or
    // standbyRelease_, on the device of the last run or preparation. It
    // emits nothing to us, so it is deleted at once.
    std::unique_ptr<QAudioSink> standby_;
    QByteArray standbyDevice_;
    // Runs while no run plays and a standby is open.
    QTimer standbyRelease_;
    // What the sink reads; its child, so that it goes only with it.
    WavPcmStream* stream_ = nullptr;
    QTimer endTimer_;
    // While playing, takes down how far the run got: an output that fails
    // forgets its count of what it played.
    QTimer progressTimer_;
    bool playing_ = false;
    // The current time when not playing; where the output stream began when playing.
    double position_ = 0;
    // How far the current run got, as last told or taken down.
    mutable double reached_ = 0;
    std::optional<QString> fault_;
};

}  // namespace quorvel
