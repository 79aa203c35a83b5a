#pragma once
// The little of whisper.cpp that the speech service needs, as an interface:
// WhisperEngine is the real one; tests drive the run logic with scripted fakes.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace quorvel {

// A segment as the engine reports it: times in its 10 ms units, UTF-8 text.
struct EngineSegment {
    std::string text;
    std::int64_t start = 0;
    std::int64_t end = 0;
};

// What one recognition sets on top of the engine's greedy defaults.
struct RecognitionSettings {
    int threadCount = 1;
    std::string language;
    // Absent: no initial prompt.
    std::optional<std::string> initialPrompt;

    bool operator==(const RecognitionSettings&) const = default;
};

// The results of one decoding state so far; valid only inside the callback
// that receives it.
class DecodingState {
public:
    virtual ~DecodingState() = default;
    virtual int SegmentCount() const = 0;
    virtual EngineSegment Segment(int index) const = 0;
};

// The run's side of the engine's callbacks, all called on the thread that
// runs PreparedRecognition::Run.
class RecognitionCallbacks {
public:
    virtual ~RecognitionCallbacks() = default;
    // New segments exist; `state` lists every segment of the run so far.
    virtual void OnNewSegments(const DecodingState& state) = 0;
    // Asked before each encoder pass; false stops recognition early, which
    // then succeeds with the segments it has.
    virtual bool OnEncoderBegin() = 0;
    // Polled during recognition; true makes it fail with a result code.
    virtual bool ShouldAbort() = 0;
};

// One recognition's parameters, built and bound to its callbacks.
class PreparedRecognition {
public:
    virtual ~PreparedRecognition() = default;
    // Makes a decoding state, recognises `samples` (16 kHz mono) on it and
    // frees it again. Returns the engine's result code, 0 on success; throws
    // RecognitionError when no decoding state can be made.
    virtual int Run(std::span<const float> samples) = 0;
};

// A loaded model. Recognitions over one model may run concurrently.
class SpeechModel {
public:
    virtual ~SpeechModel() = default;
    // `callbacks` must outlive the returned recognition.
    virtual std::unique_ptr<PreparedRecognition> Prepare(const RecognitionSettings& settings,
                                                         RecognitionCallbacks& callbacks) = 0;
};

class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;
    // Loads the model file at `path` (UTF-8); nullptr when the engine rejects
    // it. Blocks for as long as reading the file takes.
    virtual std::unique_ptr<SpeechModel> LoadModel(const std::string& path) = 0;
};

}  // namespace quorvel
