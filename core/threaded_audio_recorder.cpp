#include "core/threaded_audio_recorder.h"

#include "core/pcm_audio_recorder.h"

#include <QMediaDevices>

namespace quorvel {

AudioRecorderCreation ThreadedAudioRecorder::CreateWith(Making create, std::shared_ptr<AudioDeviceThreads> threads) {
    // Qt Multimedia's audio engine belongs to the main thread: see ThreadedAudioPlayer::Create.
    QMediaDevices::audioInputs();
    std::unique_ptr<ThreadedAudioRecorder> recorder(new ThreadedAudioRecorder(threads->Current()));
    auto made = recorder->thread_->Ask([create = std::move(create)] {
        // Shared, so that what is made here is destroyed here too.
        return std::make_shared<AudioRecorderCreation>(create());
    });
    if (!made) return {nullptr, platform::AudioError{QString::fromUtf8(NoAnswerText)}};
    auto creation = std::move(*made);
    auto error = creation->Error;
    if (!error && creation->Recorder) recorder->recorder_ = std::move(creation->Recorder);
    recorder->thread_->Dispose(std::move(creation));
    if (!recorder->recorder_) return {nullptr, std::move(error)};
    return {std::move(recorder), std::nullopt};
}

AudioRecorderFactory ThreadedAudioRecorder::Factory() {
    return [threads = std::make_shared<AudioDeviceThreads>()](const QUrl& url, const AudioSettings& settings) {
        return CreateWith([url, settings] { return PcmAudioRecorder::Create(url, settings); }, threads);
    };
}

ThreadedAudioRecorder::~ThreadedAudioRecorder() {
    thread_->Dispose(std::move(recorder_));
}

bool ThreadedAudioRecorder::PrepareToRecord() {
    return thread_->Ask([recorder = recorder_] { return recorder->PrepareToRecord(); }).value_or(false);
}

bool ThreadedAudioRecorder::Record() {
    return thread_->Ask([recorder = recorder_] { return recorder->Record(); }).value_or(false);
}

bool ThreadedAudioRecorder::Recording() const {
    return thread_->Ask([recorder = recorder_] { return recorder->Recording(); }).value_or(false);
}

void ThreadedAudioRecorder::Stop() {
    thread_->Ask([recorder = recorder_] {
        recorder->Stop();
        return true;
    });
}

std::optional<QString> ThreadedAudioRecorder::Fault() const {
    return thread_->Ask([recorder = recorder_] { return recorder->Fault(); })
        .value_or(std::optional<QString>(QString::fromUtf8(NoAnswerText)));
}

}  // namespace quorvel
