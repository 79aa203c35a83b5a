/*
 * Forwards recorder calls as steps to an audio device thread, with false or a fixed fault text
 * standing in for a missing answer. Unlike ThreadedAudioPlayer it never opens a replacement: once
 * Ask has let the recorder go, recorder_ stays empty and later calls return at once without asking
 * the thread.
 */
#include "core/threaded_audio_recorder.h"

#include "core/pcm_audio_recorder.h"

#include <QMediaDevices>

namespace quorvel {

AudioRecorderCreation ThreadedAudioRecorder::CreateWith(Making create, std::shared_ptr<AudioDeviceThread> thread) {
    // Qt Multimedia's audio engine belongs to the main thread: see ThreadedAudioPlayer::Create.
    QMediaDevices::audioInputs();
    std::unique_ptr<ThreadedAudioRecorder> recorder(new ThreadedAudioRecorder(std::move(thread)));
    auto made = recorder->thread_->Ask([create = std::move(create)] {
        // Shared, so that what is made here is destroyed here too.
        return std::make_shared<AudioRecorderCreation>(create());
    });
    if (!made) return {nullptr, platform::AudioError{QString::fromUtf8(NoAnswerText)}};
    auto creation = std::move(*made);
    // Copied out before the creation is handed to the thread for disposal, since the creation must
    // not be touched here afterwards.
    auto error = creation->Error;
    if (!error && creation->Recorder) recorder->recorder_ = std::move(creation->Recorder);
    recorder->thread_->Dispose(std::move(creation));
    if (!recorder->recorder_) return {nullptr, std::move(error)};
    return {std::move(recorder), std::nullopt};
}

AudioRecorderFactory ThreadedAudioRecorder::Factory() {
    const auto [thread, server] = ConnectedThread();
    return [thread, server](const QUrl& url, const AudioSettings& settings) {
        return CreateWith([url, settings, server] { return PcmAudioRecorder::Create(url, settings, *server); },
                          thread);
    };
}

ThreadedAudioRecorder::~ThreadedAudioRecorder() {
    // The reference is given up on the device thread, so the recorder is not destroyed on the
    // thread that destroys this object.
    thread_->Dispose(std::move(recorder_));
}

template <typename F>
auto ThreadedAudioRecorder::Ask(F call) const -> std::optional<std::invoke_result_t<F&, AudioRecorder&>> {
    if (!recorder_) return std::nullopt;
    auto result = thread_->Ask([recorder = recorder_, call = std::move(call)]() mutable { return call(*recorder); });
    if (!result) thread_->Dispose(std::move(recorder_));
    return result;
}

bool ThreadedAudioRecorder::PrepareToRecord() {
    return Ask([](AudioRecorder& recorder) { return recorder.PrepareToRecord(); }).value_or(false);
}

bool ThreadedAudioRecorder::Record() {
    return Ask([](AudioRecorder& recorder) { return recorder.Record(); }).value_or(false);
}

bool ThreadedAudioRecorder::Recording() const {
    return Ask([](AudioRecorder& recorder) { return recorder.Recording(); }).value_or(false);
}

void ThreadedAudioRecorder::Stop() {
    // Ask wraps the step's result in an optional, which cannot hold void, so the step returns a
    // dummy value.
    Ask([](AudioRecorder& recorder) {
        recorder.Stop();
        return true;
    });
}

std::optional<QString> ThreadedAudioRecorder::Fault() const {
    // Two layers of optional: the outer one is empty when there was no answer, the inner one when
    // the recorder answered that it has no fault.
    if (auto fault = Ask([](AudioRecorder& recorder) { return recorder.Fault(); })) return *fault;
    return QString::fromUtf8(NoAnswerText);
}

}  // namespace quorvel
