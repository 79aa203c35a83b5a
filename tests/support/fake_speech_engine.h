#pragma once
// A scripted speech engine for driving WhisperLocalService and its run logic
// without whisper.cpp. Each recognition runs the script on the worker thread:
//
//   engine->script = [](FakeRecognition& run) {
//       run.Emit({{" Hello", 0, 150}});      // new segment, callback fires
//       if (!run.EncoderBegin()) return 0;   // as whisper.cpp would
//       return run.ShouldAbort() ? -6 : 0;   // the result code
//   };
#include "core/speech_engine.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace quorvel::test {

class FakeRecognition final : public PreparedRecognition, private DecodingState {
public:
    using Script = std::function<int(FakeRecognition&)>;

    FakeRecognition(RecognitionSettings settings, RecognitionCallbacks& callbacks, Script script,
                    bool failDecodingState);

    int Run(std::span<const float> samples) override;

    // For scripts: add segments to the decoding state and tell the run.
    void Emit(const std::vector<EngineSegment>& segments);
    bool EncoderBegin();
    bool ShouldAbort();

    const RecognitionSettings& Settings() const { return settings_; }
    std::size_t SampleCount() const { return sampleCount_; }

private:
    int SegmentCount() const override;
    EngineSegment Segment(int index) const override;

    RecognitionSettings settings_;
    RecognitionCallbacks& callbacks_;
    Script script_;
    bool failDecodingState_;
    std::size_t sampleCount_ = 0;
    std::vector<EngineSegment> segments_;
};

class FakeSpeechEngine final : public SpeechEngine {
public:
    // Set before the service is made.
    bool rejectModel = false;
    // Rejects the files it says yes to, when set.
    std::function<bool(const std::string& path)> rejects;
    bool throwOnLoad = false;
    bool failDecodingState = false;
    FakeRecognition::Script script = [](FakeRecognition&) { return 0; };

    std::unique_ptr<SpeechModel> LoadModel(const std::string& path) override;

    std::vector<std::string> LoadedPaths() const;
    std::vector<RecognitionSettings> PreparedSettings() const;
    int RunCount() const { return runs_; }

    // Called by the fake model and recognition.
    void RecordPrepared(const RecognitionSettings& settings);
    void RecordRun() { ++runs_; }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> loadedPaths_;
    std::vector<RecognitionSettings> prepared_;
    std::atomic<int> runs_{0};
};

}  // namespace quorvel::test
