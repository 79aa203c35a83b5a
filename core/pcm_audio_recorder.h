#pragma once
// Records the default audio input into a WAV file through Qt Multimedia's
// QAudioSource. A recorder that is released while still recording stops and
// completes its file. A recording whose input goes away (it is no longer
// listed: the sound server moves or kills the stream without a word to Qt
// Multimedia) or whose sound server goes ends by itself, its file completed
// with what came before, and the cause in Fault.
// One thread with an event loop. Qt Multimedia may wait there for ever on an
// input that goes away while it is opened: ThreadedAudioRecorder keeps that
// wait off the main thread.
#include "core/audio_recorder.h"
#include "core/wav_file_writer.h"
#include "platform/audio/sound_server_link.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QTimer>

#include <memory>

namespace quorvel {

class PcmAudioRecorder final : public AudioRecorder {
public:
    // Fails, with a description, for a location that is not a local file,
    // settings other than integer linear PCM, or a missing or unfit input.
    // `server` names the default input of the moment.
    static AudioRecorderCreation Create(const QUrl& url, const AudioSettings& settings,
                                        platform::SoundServerLink& server);

    ~PcmAudioRecorder() override;

    bool PrepareToRecord() override;
    bool Record() override;
    bool Recording() const override;
    void Stop() override;
    std::optional<QString> Fault() const override { return fault_; }

private:
    PcmAudioRecorder(const QAudioDevice& device, const QAudioFormat& format, const QString& path);

    // Writes what the input has handed over.
    void Drain();
    // Ends the recording for `cause`, keeping what came before.
    void Interrupt(QString cause);
    // The input is still one the sound server offers.
    bool InputListed() const;

    QAudioDevice device_;
    QAudioFormat format_;
    WavFileWriter writer_;
    std::unique_ptr<QAudioSource> source_;
    // What the source hands over while it records; the source's own.
    QIODevice* input_ = nullptr;
    // While recording, looks whether the input is still there.
    QTimer watch_;
    std::optional<QString> fault_;
};

}  // namespace quorvel
