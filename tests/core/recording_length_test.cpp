// How much of what sounds between Record and Stop a recording holds, on a
// PulseAudio daemon of the test's own whose default input is the monitor of
// a null sink on which a tone plays throughout (remapped, as Qt Multimedia
// lists no monitor as an input): the recorded tone is as long
// as the time between the two presses, within 100 ms, and sounds from its
// first block to its last.
#include "core/qt_audio_recorder_service.h"
#include "core/threaded_audio_recorder.h"
#include "core/wav_sample_reader.h"
#include "platform/audio/audio_session.h"
#include "support/event_loop.h"
#include "support/null_sink_monitor.h"
#include "support/own_pulse_daemon.h"
#include "support/pactl.h"
#include "support/wav_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using test::NullSinkMonitor;

constexpr int BlockFrames = 160;  // 10 ms

bool Loud(const std::vector<float>& samples, size_t from) {
    const auto end = samples.begin() + static_cast<std::ptrdiff_t>(std::min(samples.size(), from + BlockFrames));
    return std::any_of(samples.begin() + static_cast<std::ptrdiff_t>(from), end,
                       [](float sample) { return std::abs(sample) > 0.03f; });
}

class RecordingLengthTest : public ::testing::TestWithParam<int> {
protected:
    // The room is set up before anything asks Qt Multimedia for a device,
    // so that its monitor is the input Qt Multimedia takes for the default.
    static void SetUpTestSuite() {
        room_ = new NullSinkMonitor(QStringLiteral("room"));
        test::RunPactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                        QStringLiteral("source_name=roommic"), QStringLiteral("master=room.monitor")});
        test::RunPactl({QStringLiteral("set-default-source"), QStringLiteral("roommic")});
        // The only input, whatever Qt Multimedia takes for the default.
        test::RunPactl({QStringLiteral("unload-module"), test::OwnPulseDaemon::Instance().MicrophoneModule()});
        tone_ = new QTemporaryDir;
        const QString path = tone_->filePath(QStringLiteral("tone.wav"));
        test::WavFixture().Samples(test::ToneSamples(60)).WriteTo(path);
        paplay_ = new QProcess;
        paplay_->start(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("room"), path});
        test::spinUntil([] { return room_->FirstSound(0).has_value(); });
    }
    static void TearDownTestSuite() {
        paplay_->kill();
        paplay_->waitForFinished();
        delete paplay_;
        delete tone_;
        delete room_;
    }

    static inline NullSinkMonitor* room_ = nullptr;
    static inline QTemporaryDir* tone_ = nullptr;
    static inline QProcess* paplay_ = nullptr;
    QTemporaryDir folder;
};

TEST_P(RecordingLengthTest, HoldsEverythingFromRecordToStop) {
    QtAudioRecorderService recorder(platform::AudioSession::SharedInstance(),
                                    std::make_shared<platform::RecordPermission>(),
                                    platform::FileSystem(folder.path(), folder.path()), ThreadedAudioRecorder::Factory());
    // As on the workspace, which has its recorder well before Record is pressed.
    QElapsedTimer clock;
    clock.start();
    test::spinUntil([&] { return clock.elapsed() >= 500; });
    clock.restart();
    test::wait(recorder.StartAsync());
    test::spinUntil([&] { return clock.elapsed() >= GetParam(); }, 20s);
    const double pressedFor = static_cast<double>(clock.elapsed()) / 1000;
    const QString path = test::wait(recorder.StopAsync());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::vector<float> samples = WavSampleReader::ReadSamples(file, {});
    const double recorded = static_cast<double>(samples.size()) / WavSampleReader::SampleRate;
    std::printf("pressed for %.3f s, recorded %.3f s\n", pressedFor, recorded);
    EXPECT_NEAR(recorded, pressedFor, 0.1);
    ASSERT_GE(samples.size(), static_cast<size_t>(BlockFrames));
    EXPECT_TRUE(Loud(samples, 0)) << "the recording begins in silence";
    EXPECT_TRUE(Loud(samples, samples.size() - BlockFrames)) << "the recording ends in silence";
}

INSTANTIATE_TEST_SUITE_P(Lengths, RecordingLengthTest, ::testing::Values(1000, 4000),
                         [](const auto& info) { return std::to_string(info.param) + "ms"; });

}  // namespace
}  // namespace quorvel
