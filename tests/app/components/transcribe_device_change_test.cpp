// What the workspace shows when devices come and go, with the real player
// and recorder on a PulseAudio daemon of the test's own: the page answers
// throughout, and every failure of an output, the microphone or the sound
// server shows, in the player's notice or the status line.
#include "workspace_page.h"

#include "core/qt_audio_playback_service.h"
#include "core/qt_audio_recorder_service.h"
#include "core/threaded_audio_recorder.h"
#include "platform/audio/audio_session.h"
#include "support/main_thread_watch.h"
#include "support/null_sink_monitor.h"
#include "support/own_pulse_daemon.h"
#include "support/pactl.h"
#include "support/ui/memory_file.h"
#include "support/wav_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMediaDevices>

#include <gmock/gmock.h>

namespace quorvel::test {
namespace {

using namespace std::chrono_literals;

// Puts the real playback and recorder services behind the page, while conversion and recognition
// stay scripted. The constructor only prepares services; each test creates its devices first and
// then shows the page.
class DeviceChangePageTest : public WorkspacePageTest {
protected:
    DeviceChangePageTest() {
        // What the converter hands out: ten seconds of tone.
        WavFixture().Samples(ToneSamples(10)).WriteTo(fakes.ConvertedWav());
        auto& registrations = services.Registrations();
        registrations.AddSingleton<IAudioPlaybackService>(std::make_shared<QtAudioPlaybackService>());
        registrations.AddSingleton<IAudioRecorderService>(std::make_shared<QtAudioRecorderService>(
            platform::AudioSession::SharedInstance(), std::make_shared<platform::RecordPermission>(),
            fakes.FileSystem(), ThreadedAudioRecorder::Factory(), fakes.ledger));
        // Engine times count in hundredths of a second, so 1000 makes the one segment span the ten
        // seconds of the tone. The returned 0 reports a successful run.
        fakes.engine->script = [](FakeRecognition& run) {
            run.Emit({{"Tone.", 0, 1000}});
            return 0;
        };
    }

    void ShowPage() {
        page = std::make_shared<components::pages::Transcribe>(services.Page());
        ui.Render(page);
    }

    // Imports the tone; its transcript shows, with the player.
    void ShowTranscriptOfTone() {
        ShowPage();
        // The file's content does not matter, since the converter hands out the tone prepared in
        // the constructor whatever it is given.
        ui.ChooseFiles(ui.Find("#workspace-file-input"), {MakeMemoryFile("tone.mp3", "not really audio").File});
        ui.SettleUntil([this] { return ui.TryFind("button.play-button").has_value(); }, 30s);
    }

    void ClickPlay() { ui.Click(Button("button.play-button")); }
    // Gives an empty string when no notice is shown, so tests can compare with "" to say that
    // nothing was reported.
    QString Notice() const {
        const auto notice = ui.TryFind("div.playback-notice");
        return notice ? notice->Text() : QString();
    }
    QString PlayCaption() const { return ui.Find("span.play-caption").Text(); }
    double SliderSeconds() const { return Button("input.player-slider").Value().value_or("").toDouble(); }

    // Measures the longest time the main thread went without answering. Tests restart it just
    // before the device change, so that the set-up does not count.
    MainThreadWatch watch;
};

TEST_F(DeviceChangePageTest, PlayAfterTheOutputWasUnpluggedWhilePausedSoundsOnTheOneLeft) {
    // The first sound is expected on the headset, so unloading it later takes away the very output
    // the paused player was using.
    NullSinkMonitor headset(QStringLiteral("headset"));
    NullSinkMonitor speakers(QStringLiteral("speakers"));
    headset.Hold();
    speakers.Hold();
    speakers.Device();
    ShowTranscriptOfTone();
    ClickPlay();
    ui.SettleUntil([&] { return headset.FirstSound(0).has_value(); }, 3s);
    ClickPlay();  // pause
    // Waits until the pause has reached the sink, so that no leftover sound is still playing when
    // the headset goes.
    ui.SettleUntil([&] { return headset.SilentFor(100ms); }, 3s);

    RunPactl({QStringLiteral("unload-module"), headset.ModuleIndex()});
    // Waits until Qt's own device list has shrunk, so that play is pressed after the application
    // could learn of the change.
    ui.SettleUntil([] { return QMediaDevices::audioOutputs().size() == 1; });
    // Sound is searched for from this frame on, so nothing the speakers received earlier can pass
    // for the resumed playback.
    const qint64 mark = speakers.Frames();
    watch.Restart();
    const qint64 pressed = speakers.Now();
    ClickPlay();
    std::optional<qint64> first;
    ui.SettleUntil([&] { return (first = speakers.FirstSound(mark)).has_value(); }, 3s);
    EXPECT_LE(speakers.ArrivalOf(*first) - pressed, 1000);
    EXPECT_LT(watch.MaxGap(), 500ms);
    EXPECT_EQ(PlayCaption(), "Pause");
    EXPECT_EQ(Notice(), "");
}

TEST_F(DeviceChangePageTest, SoundServerKilledDuringPlaybackShowsANoticeAndKeepsThePosition) {
    NullSinkMonitor headset(QStringLiteral("headset"));
    headset.Hold();
    headset.Device();
    ShowTranscriptOfTone();
    ClickPlay();
    // Plays well past the start first: a position reset to 0 by the failure would then fall below
    // the lower bound.
    ui.SettleUntil([&] { return SliderSeconds() >= 1.5; }, 5s);

    watch.Restart();
    const double beforeKill = SliderSeconds();
    OwnPulseDaemon::Instance().Kill();
    ui.SettleUntil([&] { return !Notice().isEmpty(); }, 1s);
    EXPECT_EQ(Notice(), "Playback stopped: The connection to the sound server was lost.");
    EXPECT_EQ(PlayCaption(), "Play");
    const double kept = SliderSeconds();
    EXPECT_GE(kept, beforeKill);
    // Playback may run on a little between reading the slider and noticing the loss. With 1.6 s
    // read before the kill, anything from 1.6 to 2.1 s passes.
    EXPECT_LE(kept, beforeKill + 0.5);

    // Play while the server is down: the notice says why nothing plays.
    ClickPlay();
    EXPECT_EQ(Notice(), "The audio cannot be played: Playback did not start. The sound server cannot be reached. "
              "If audio stays unavailable once it runs again, restart the application.");
    EXPECT_EQ(PlayCaption(), "Play");
    // A start that failed must leave the play head where it was, so that playback can go on from
    // there later.
    EXPECT_EQ(SliderSeconds(), kept);
    EXPECT_LT(watch.MaxGap(), 500ms);
}

TEST_F(DeviceChangePageTest, MicrophoneUnpluggedDuringARecordingEndsItAndTranscribesWhatWasRecorded) {
    NullSinkMonitor speakers;  // for the player
    speakers.Device();
    ShowPage();
    ui.Click(Button("button.record-button"));
    ui.SettleUntil([&] { return Status().startsWith("Recording…"); });
    QElapsedTimer clock;
    clock.start();
    // Records for at least 600 ms, which leaves a margin over the 300 ms of sound demanded from
    // the file at the end.
    ui.SettleUntil([&] { return clock.elapsed() >= 600; });

    watch.Restart();
    RunPactl({QStringLiteral("unload-module"), OwnPulseDaemon::Instance().MicrophoneModule()});
    // Only the beginning is awaited, because the same status line goes on to tell how the
    // transcription is doing.
    ui.SettleUntil([&] { return Status().startsWith("The recording stopped"); }, 1s);
    EXPECT_EQ(Status(), "The recording stopped: The audio input \"Microphone\" is no longer available. "
                        "Transcribing the recording…");
    EXPECT_EQ(Button("button.record-button").Text(), "Record");

    // It goes on as a stop would: what was recorded is transcribed and loaded.
    ui.SettleUntil([&] { return ui.TryFind("button.play-button").has_value(); }, 30s);
    EXPECT_EQ(Status(), "The recording stopped: The audio input \"Microphone\" is no longer available. "
                        "Transcription finished.");
    EXPECT_EQ(Notice(), "");
    EXPECT_LT(watch.MaxGap(), 500ms);
    const QStringList recordings = QDir(fakes.folders.CacheFolder()).entryList({"recording-*.wav"}, QDir::Files);
    ASSERT_EQ(recordings.size(), 1);
    // A WAV header takes 44 bytes, and 16000 samples of 2 bytes over 3/10 s make 9,600, so the
    // file must exceed 9,644 bytes. A file with a header but hardly any sound would fail.
    EXPECT_GT(QFileInfo(QDir(fakes.folders.CacheFolder()).filePath(recordings.first())).size(), 44 + 16000 * 2 * 3 / 10);
}

}  // namespace
}  // namespace quorvel::test
