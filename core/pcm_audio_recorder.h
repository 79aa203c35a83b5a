#pragma once
// Records the default audio input into a WAV file through Qt Multimedia's
// QAudioSource. A recorder that is released while still recording stops and
// completes its file. Main thread only.
#include "core/audio_recorder.h"
#include "core/wav_file_writer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>

#include <memory>

namespace quorvel {

class PcmAudioRecorder final : public AudioRecorder {
public:
    // Fails, with a description, for a location that is not a local file,
    // settings other than integer linear PCM, or a missing or unfit input.
    static AudioRecorderCreation Create(const QUrl& url, const AudioSettings& settings);

    ~PcmAudioRecorder() override;

    bool PrepareToRecord() override;
    bool Record() override;
    bool Recording() const override;
    void Stop() override;

private:
    PcmAudioRecorder(const QAudioDevice& device, const QAudioFormat& format, const QString& path);

    QAudioDevice device_;
    QAudioFormat format_;
    WavFileWriter writer_;
    std::unique_ptr<QAudioSource> source_;
};

}  // namespace quorvel
