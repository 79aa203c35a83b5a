#pragma once
// What the device tests of the player share: a 10 s tone loaded into the
// running system's player (the default output), and presses timed from the
// press to the first sound at a sink, with the main thread watched.
#include "base/errors.h"
#include "core/qt_audio_playback_service.h"
#include "support/event_loop.h"
#include "support/main_thread_watch.h"
#include "support/null_sink_monitor.h"
#include "support/pactl.h"
#include "support/wav_fixture.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace quorvel::test {

using namespace std::chrono_literals;

// Presses `start` until it no longer fails as a device that is away does,
// for up to 3 s: a sound server that comes back takes a moment before
// Qt Multimedia lists its devices again.
inline void StartOnceTheServerAnswers(const std::function<void()>& start) {
    spinUntil(
        [&] {
            try {
                start();
                return true;
            } catch (const InvalidOperation&) {
                return false;
            }
        },
        3s);
}

// Removes the sink as unplugging it does, and waits until Qt Multimedia knows.
inline void Unplug(const NullSinkMonitor& sink) {
    RunPactl({QStringLiteral("unload-module"), sink.ModuleIndex()});
    spinUntil([&] {
        const auto outputs = QMediaDevices::audioOutputs();
        return std::none_of(outputs.begin(), outputs.end(),
                            [&](const QAudioDevice& device) { return device.id() == sink.SinkName().toUtf8(); });
    });
}

inline constexpr int ToneSeconds = 10;
// From the press to the first sound at the sink.
inline constexpr qint64 SoundWithinMs = 1000;
// The longest the main thread may be kept from its events.
inline constexpr auto AnswersWithin = 500ms;

class PlaybackDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { WavFixture().Samples(ToneSamples(ToneSeconds)).WriteTo(path); }

    // Runs `press` and expects the tone at `sink` within a second of it,
    // with the main thread answering throughout.
    void ExpectSoundAfter(NullSinkMonitor& sink, const std::function<void()>& press, const std::string& what) {
        const qint64 mark = sink.Frames();
        watch.Restart();
        const qint64 pressed = sink.Now();
        try {
            press();
        } catch (const InvalidOperation& error) {
            FAIL() << what << ": " << error.what();
        }
        std::optional<qint64> first;
        try {
            spinUntil([&] { return (first = sink.FirstSound(mark)).has_value(); }, 3s);
        } catch (const std::runtime_error&) {
        }
        ASSERT_TRUE(first) << what << ": no sound reached " << sink.SinkName().toStdString();
        EXPECT_LE(sink.ArrivalOf(*first) - pressed, SoundWithinMs) << what;
        EXPECT_LT(watch.MaxGap(), AnswersWithin) << what;
    }

    void PauseUntilSilent(NullSinkMonitor& sink) {
        wait(player.PauseAsync());
        spinUntil([&] { return sink.SilentFor(100ms); }, 3s);
    }

    QTemporaryDir folder;
    QString path = folder.filePath("tone.wav");
    MainThreadWatch watch;
    QtAudioPlaybackService player;  // the running system's: the default output
};

}  // namespace quorvel::test
