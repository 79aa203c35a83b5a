// A stop request at set points of a run over the real whisper.cpp, with a
// tiny-shape model: its encoder is real, so each encoder pass (the language
// detection's included) takes a noticeable time. The real engine is wrapped
// to see its callbacks: that tells where the run is, and requests the stop
// there. What a stop may still cost is measured against the same audio's
// stretch up to the first encoder pass, uncancelled: its spectrogram and the
// language detection (an encoder pass and one decoder step).
#include "core/whisper_engine.h"
#include "core/whisper_local_service.h"
#include "base/error_text.h"
#include "base/errors.h"
#include "support/app_folders.h"
#include "support/event_loop.h"
#include "support/wav_fixture.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

enum class StopPoint {
    // As whisper.cpp starts, before its log-mel spectrogram.
    RunStart,
    // At whisper.cpp's first abort check before its first encoder begins.
    // With 2.5 s of speech, whose spectrogram is too short to be asked
    // about, that is inside the language detection, which encodes the first
    // window itself.
    LanguageDetection,
    // As the first encoder pass begins.
    FirstEncoderPass,
    // At the first encoder begin, before the run is asked: the end of the
    // uncancelled stretch that the others are measured against.
    BeforeFirstEncoderPass,
};

struct StopCase {
    const char* name;
    StopPoint stopPoint;
    // Ten minutes of audio instead of 2.5 s of speech: their spectrogram
    // alone takes about as long as an encoder pass.
    bool tenMinutes;
};

void PrintTo(const StopCase& stopCase, std::ostream* out) { *out << stopCase.name; }

// What the wrapped callbacks saw. Written on the worker thread, read once
// the run has ended (its worker joined).
struct RunProbe {
    StopPoint stopPoint;
    std::stop_source source;
    Clock::time_point runStart;
    Clock::time_point firstEncoderBegin;
    std::optional<Clock::time_point> stoppedAt;
    int encoderBegins = 0;

    void Stop() {
        if (stoppedAt) return;
        stoppedAt = Clock::now();
        source.request_stop();
    }
};

class ProbedCallbacks final : public RecognitionCallbacks {
public:
    ProbedCallbacks(RecognitionCallbacks& run, RunProbe& probe) : run_(run), probe_(probe) {}

    void OnNewSegments(const DecodingState& state) override { run_.OnNewSegments(state); }

    bool OnEncoderBegin() override {
        const bool first = ++probe_.encoderBegins == 1;
        if (first) probe_.firstEncoderBegin = Clock::now();
        if (first && probe_.stopPoint == StopPoint::BeforeFirstEncoderPass) probe_.Stop();
        const bool proceed = run_.OnEncoderBegin();
        if (first && probe_.stopPoint == StopPoint::FirstEncoderPass) probe_.Stop();
        return proceed;
    }

    bool ShouldAbort() override {
        if (probe_.encoderBegins == 0 && probe_.stopPoint == StopPoint::LanguageDetection) probe_.Stop();
        return run_.ShouldAbort();
    }

private:
    RecognitionCallbacks& run_;
    RunProbe& probe_;
};

class ProbedRecognition final : public PreparedRecognition {
public:
    ProbedRecognition(SpeechModel& model, const RecognitionSettings& settings, RecognitionCallbacks& run,
                      RunProbe& probe)
        : probe_(probe), callbacks_(run, probe), inner_(model.Prepare(settings, callbacks_)) {}

    int Run(std::span<const float> samples) override {
        probe_.runStart = Clock::now();
        if (probe_.stopPoint == StopPoint::RunStart) probe_.Stop();
        return inner_->Run(samples);
    }

private:
    RunProbe& probe_;
    ProbedCallbacks callbacks_;
    std::unique_ptr<PreparedRecognition> inner_;
};

// The probe of the run that starts next; shared by the engine and its model.
struct ProbeSlot {
    RunProbe* current = nullptr;
};

class ProbedModel final : public SpeechModel {
public:
    ProbedModel(std::unique_ptr<SpeechModel> inner, std::shared_ptr<ProbeSlot> probe)
        : inner_(std::move(inner)), probe_(std::move(probe)) {}

    std::unique_ptr<PreparedRecognition> Prepare(const RecognitionSettings& settings,
                                                 RecognitionCallbacks& callbacks) override {
        return std::make_unique<ProbedRecognition>(*inner_, settings, callbacks, *probe_->current);
    }

private:
    std::unique_ptr<SpeechModel> inner_;
    std::shared_ptr<ProbeSlot> probe_;
};

// The real engine; each run reports to the probe in the slot at its start.
class ProbedEngine final : public SpeechEngine {
public:
    std::shared_ptr<ProbeSlot> probe = std::make_shared<ProbeSlot>();

    std::unique_ptr<SpeechModel> LoadModel(const std::string& path) override {
        auto model = WhisperEngine().LoadModel(path);
        return model ? std::make_unique<ProbedModel>(std::move(model), probe) : nullptr;
    }
};

struct RunOutcome {
    std::exception_ptr error;
    Clock::time_point end;
};

bool IsCancellation(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const OperationCanceled&) {
        return true;
    } catch (...) {
    }
    return false;
}

std::string Describe(const std::exception_ptr& error) {
    return error ? DescribeError(error).toStdString() : "a transcript";
}

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

class WhisperCancellationTest : public ::testing::TestWithParam<StopCase> {
protected:
    void SetUp() override {
#ifdef __SANITIZE_ADDRESS__
        // AddressSanitizer's allocator poisons and unpoisons each of
        // whisper.cpp's large buffers: making and freeing a decoding state
        // then takes from 0.5 to 9 s, against 0.1 s, which swamps what a
        // stop costs. The other tiers measure it.
        GTEST_SKIP() << "timings under AddressSanitizer's allocator do not show whisper.cpp's abort checks";
#endif
        folders.PlaceModel(QUORVEL_TEST_TINY_MODEL);
        service = std::make_unique<WhisperLocalService>(folders.FileSystem(), engine);
    }

    RunOutcome Run(RunProbe& probe) {
        engine->probe->current = &probe;
        QFile speech(QUORVEL_TEST_SPEECH);
        QBuffer tenMinutes;
        if (GetParam().tenMinutes)
            tenMinutes.setData(test::WavFixture().Data(QByteArray(10 * 60 * 16'000 * 2, '\1')).Bytes());
        QIODevice& audio = GetParam().tenMinutes ? static_cast<QIODevice&>(tenMinutes) : speech;
        if (!audio.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot open the audio");
        RunOutcome outcome;
        try {
            test::wait(service->TranscribeAsync(audio, TimeSpan::FromSeconds(2.5), std::nullopt, {},
                                               probe.source.get_token()),
                       120s);
        } catch (...) {
            outcome.error = std::current_exception();
        }
        outcome.end = Clock::now();
        return outcome;
    }

    test::AppFolders folders;
    std::shared_ptr<ProbedEngine> engine = std::make_shared<ProbedEngine>();
    std::unique_ptr<WhisperLocalService> service;
};

TEST_P(WhisperCancellationTest, AStopEndsTheRunAsACancellationWellBeforeAnEncoderPassCould) {
    RunProbe uncancelled{StopPoint::BeforeFirstEncoderPass};
    const auto reference = Run(uncancelled);
    ASSERT_TRUE(IsCancellation(reference.error)) << Describe(reference.error);
    const auto stretch = uncancelled.firstEncoderBegin - uncancelled.runStart;

    RunProbe probe{GetParam().stopPoint};
    const RunOutcome outcome = Run(probe);

    ASSERT_TRUE(probe.stoppedAt) << "the run never reached its stop point: no abort check came there";
    EXPECT_TRUE(IsCancellation(outcome.error))
        << "a stop must end the run as a cancellation, not with " << Describe(outcome.error);
    // A stop before the first encoder pass ends the run before it; one at
    // the first lets no other begin.
    EXPECT_EQ(probe.encoderBegins, GetParam().stopPoint == StopPoint::FirstEncoderPass ? 1 : 0);
    // Finishing the spectrogram or the pass under way would cost most of
    // the stretch; a stop seen within them costs a small part of it.
    const auto afterStop = outcome.end - *probe.stoppedAt;
    EXPECT_LT(afterStop, stretch / 3) << "the run went on for " << Seconds(afterStop) << " s after the stop; "
                                      << "up to its first encoder pass it takes " << Seconds(stretch) << " s";
}

INSTANTIATE_TEST_SUITE_P(
    StopPoints, WhisperCancellationTest,
    ::testing::Values(StopCase{"SpectrogramOfTenMinutes", StopPoint::RunStart, true},
                      StopCase{"LanguageDetection", StopPoint::LanguageDetection, false},
                      StopCase{"FirstEncoderPass", StopPoint::FirstEncoderPass, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel
