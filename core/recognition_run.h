#pragma once
// One transcription's recognition: the prepared whisper.cpp parameters, the
// segment queue, the worker thread that runs whisper.cpp and the consumer
// that turns queued segments into kept segments and progress reports.
#include "core/segment_queue.h"
#include "core/speech_engine.h"
#include "core/time_span.h"
#include "core/transcription_document.h"
#include "core/transcription_progress.h"

#include <exception>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

namespace quorvel {

using ProgressSink = std::function<void(const TranscriptionProgress&)>;

class RecognitionRun final : private RecognitionCallbacks {
public:
    // Prepares the parameters; nothing runs yet. `model` is kept alive for
    // the run. An empty `progressSink` reports nothing.
    RecognitionRun(std::shared_ptr<SpeechModel> model, const RecognitionSettings& settings, TimeSpan duration,
                   ProgressSink progressSink, std::stop_token stop);
    ~RecognitionRun() override;

    RecognitionRun(const RecognitionRun&) = delete;
    RecognitionRun& operator=(const RecognitionRun&) = delete;

    // Runs whisper.cpp over `samples` on a worker thread of its own and
    // consumes its segments on the calling thread, which it blocks until the
    // worker has stopped. Throws OperationCanceled when cancellation was
    // requested, else the worker's error (normally RecognitionError). Call once.
    TranscriptionDocumentPtr Execute(std::vector<float> samples);

private:
    void OnNewSegments(const DecodingState& state) override;
    bool OnEncoderBegin() override;
    bool ShouldAbort() override;

    void StartWorker();
    void WorkerBody();
    std::vector<TranscriptionSegment> Consume();
    void Handle(const EngineSegment& segment, std::vector<TranscriptionSegment>& kept);
    void Report(TimeSpan processed) const;

    std::shared_ptr<SpeechModel> model_;
    std::unique_ptr<PreparedRecognition> recognition_;
    TimeSpan duration_;
    ProgressSink progressSink_;
    std::stop_token stop_;
    SegmentQueue queue_;
    std::vector<float> samples_;
    // Worker only.
    int nextSegment_ = 0;
    // Written by the worker before it finishes the queue, read after.
    std::exception_ptr workerError_;
    std::thread worker_;
};

}  // namespace quorvel
