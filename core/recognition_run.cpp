#include "core/recognition_run.h"

#include "core/freed_memory.h"
#include "core/speech_errors.h"
#include "base/errors.h"

namespace quorvel {

namespace {

// Joins the worker however Execute leaves: the call completes only once
// whisper.cpp has stopped touching the run. Its decoding state is gone by
// then; with the samples, that memory goes back to the system.
struct WorkerJoin {
    std::thread& worker;
    std::vector<float>& samples;
    ~WorkerJoin() {
        if (worker.joinable()) worker.join();
        std::vector<float>().swap(samples);
        ReleaseFreedMemory();
    }
};

}  // namespace

RecognitionRun::RecognitionRun(std::shared_ptr<SpeechModel> model, const RecognitionSettings& settings,
                               TimeSpan duration, ProgressSink progressSink, std::stop_token stop)
    : model_(std::move(model)), recognition_(model_->Prepare(settings, *this)), duration_(duration),
      progressSink_(std::move(progressSink)), stop_(std::move(stop)) {}

RecognitionRun::~RecognitionRun() {
    if (worker_.joinable()) worker_.join();
}

TranscriptionDocumentPtr RecognitionRun::Execute(std::vector<float> samples) {
    samples_ = std::move(samples);
    StartWorker();
    WorkerJoin join{worker_, samples_};
    std::vector<TranscriptionSegment> kept = Consume();
    if (stop_.stop_requested()) throw OperationCanceled();
    Report(duration_);
    return std::make_shared<const TranscriptionDocument>(std::move(kept));
}

void RecognitionRun::StartWorker() {
    // A run cancelled before its start never makes a decoding state.
    if (stop_.stop_requested()) {
        workerError_ = std::make_exception_ptr(OperationCanceled());
        queue_.Finish();
        return;
    }
    worker_ = std::thread([this] { WorkerBody(); });
}

void RecognitionRun::WorkerBody() {
    try {
        nextSegment_ = 0;
        if (int code = recognition_->Run(samples_); code != 0) throw RecognitionError(code);
    } catch (...) {
        workerError_ = std::current_exception();
    }
    queue_.Finish();
}

std::vector<TranscriptionSegment> RecognitionRun::Consume() {
    std::vector<TranscriptionSegment> kept;
    while (!queue_.Finished() || !queue_.Empty()) {
        if (stop_.stop_requested()) throw OperationCanceled();
        if (queue_.Empty()) queue_.WaitForWakeUp();
        while (auto segment = queue_.TryPop()) Handle(*segment, kept);
    }
    if (workerError_) {
        // whisper.cpp reports an abort as a failure code; the caller asked for it.
        if (stop_.stop_requested()) throw OperationCanceled();
        std::rethrow_exception(workerError_);
    }
    return kept;
}

void RecognitionRun::Handle(const EngineSegment& segment, std::vector<TranscriptionSegment>& kept) {
    const TimeSpan start = TimeSpan::FromCentiseconds(segment.start);
    const TimeSpan end = TimeSpan::FromCentiseconds(segment.end);
    QString text = QString::fromUtf8(segment.text).trimmed();
    if (!text.isEmpty()) kept.emplace_back(std::move(text), start, end);
    Report(end <= duration_ ? end : duration_);
}

void RecognitionRun::Report(TimeSpan processed) const {
    if (progressSink_) progressSink_(TranscriptionProgress(processed, duration_));
}

void RecognitionRun::OnNewSegments(const DecodingState& state) {
    if (stop_.stop_requested()) return;
    const int count = state.SegmentCount();
    while (nextSegment_ < count) {
        EngineSegment segment = state.Segment(nextSegment_);
        if (!segment.text.empty()) {
            queue_.Push(std::move(segment));
            // Leaves the index so that nothing more is queued once cancelled.
            if (stop_.stop_requested()) return;
        }
        ++nextSegment_;
    }
}

bool RecognitionRun::OnEncoderBegin() { return !stop_.stop_requested(); }

bool RecognitionRun::ShouldAbort() { return stop_.stop_requested(); }

}  // namespace quorvel
