/*
 * Runs a test's script in place of real speech decoding. LoadModel gives a model tied to the
 * engine, Prepare on that model records the settings and wraps the script, and Run on the result
 * calls the script, which reports segments and asks about aborting through the caller's callbacks.
 * The engine must outlive its models, as they hold a reference to it. A mutex guards the recorded
 * paths and settings, so a test can read them while another thread adds to them.
 */
#include "support/fake_speech_engine.h"

#include "core/speech_errors.h"

#include <stdexcept>

namespace quorvel::test {

namespace {

class FakeModel final : public SpeechModel {
public:
    explicit FakeModel(FakeSpeechEngine& engine) : engine_(engine) {}

    std::unique_ptr<PreparedRecognition> Prepare(const RecognitionSettings& settings,
                                                 RecognitionCallbacks& callbacks) override {
        engine_.RecordPrepared(settings);
        // The script is copied here, so changing the engine's script later does not affect a
        // recognition already prepared. The lambda keeps the model's this, so the model must still
        // exist when the recognition runs.
        FakeRecognition::Script counted = [this, script = engine_.script](FakeRecognition& run) {
            engine_.RecordRun();
            return script(run);
        };
        return std::make_unique<FakeRecognition>(settings, callbacks, std::move(counted),
                                                 engine_.failDecodingState);
    }

private:
    FakeSpeechEngine& engine_;
};

}  // namespace

FakeRecognition::FakeRecognition(RecognitionSettings settings, RecognitionCallbacks& callbacks, Script script,
                                 bool failDecodingState)
    : settings_(std::move(settings)), callbacks_(callbacks), script_(std::move(script)),
      failDecodingState_(failDecodingState) {}

int FakeRecognition::Run(std::span<const float> samples) {
    // Thrown before the script is called, so such a run is not counted by RunCount.
    if (failDecodingState_) throw RecognitionError::NoDecodingState();
    sampleCount_ = samples.size();
    return script_(*this);
}

// Segments add up over calls: after two calls with one segment each, the callback sees a count of
// 2.
void FakeRecognition::Emit(const std::vector<EngineSegment>& segments) {
    segments_.insert(segments_.end(), segments.begin(), segments.end());
    callbacks_.OnNewSegments(*this);
}

bool FakeRecognition::EncoderBegin() { return callbacks_.OnEncoderBegin(); }

bool FakeRecognition::ShouldAbort() { return callbacks_.ShouldAbort(); }

int FakeRecognition::SegmentCount() const { return static_cast<int>(segments_.size()); }

EngineSegment FakeRecognition::Segment(int index) const { return segments_.at(index); }

std::unique_ptr<SpeechModel> FakeSpeechEngine::LoadModel(const std::string& path) {
    {
        std::lock_guard lock(mutex_);
        loadedPaths_.push_back(path);
    }
    // The path is recorded by now, so LoadedPaths also lists loads that throw or are rejected.
    if (throwOnLoad) throw std::runtime_error("the fake engine fails to load");
    if (rejectModel || (rejects && rejects(path))) return nullptr;
    return std::make_unique<FakeModel>(*this);
}

std::vector<std::string> FakeSpeechEngine::LoadedPaths() const {
    std::lock_guard lock(mutex_);
    return loadedPaths_;
}

std::vector<RecognitionSettings> FakeSpeechEngine::PreparedSettings() const {
    std::lock_guard lock(mutex_);
    return prepared_;
}

void FakeSpeechEngine::RecordPrepared(const RecognitionSettings& settings) {
    std::lock_guard lock(mutex_);
    prepared_.push_back(settings);
}

}  // namespace quorvel::test
