// The recorder and the player on real Qt audio devices (PulseAudio's null
// source and sink on machines without sound hardware).
#include "core/qt_audio_playback_service.h"
#include "core/qt_audio_recorder_service.h"
#include "core/threaded_audio_recorder.h"
#include "core/wav_format.h"
#include "core/wav_sample_reader.h"
#include "base/errors.h"
#include "platform/audio/audio_session.h"
#include "support/event_loop.h"
#include "support/wav_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include <cmath>

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using platform::AudioSession;
using platform::AudioSessionCategory;

// The span is a floor, not an exact length: the wait ends at the first check that finds it passed,
// so callers cannot count on an upper limit.
void RunEventsFor(std::chrono::milliseconds span) {
    QElapsedTimer clock;
    clock.start();
    test::spinUntil([&] { return clock.elapsed() >= span.count(); });
}

// A 440 Hz tone of `frames` frames on every channel.
std::vector<qint32> Tone(int frames, int channels, int bits) {
    // A quarter of full scale at each depth: 0.25 * 2^15 = 8192 for 16 bits, 32 for 8 bits, and
    // 2^29 for 32 bits, which still fits a qint32.
    const double amplitude = std::ldexp(0.25, bits - 1);
    std::vector<qint32> samples;
    // Interleaved, as WAV data is: the phase depends on the frame alone, so the channels of a
    // frame hold equal values, and 1600 frames in stereo give 3200 samples.
    for (int frame = 0; frame < frames; ++frame)
        for (int channel = 0; channel < channels; ++channel)
            samples.push_back(static_cast<qint32>(amplitude * std::sin(frame * 2 * M_PI * 440 / 16000)));
    return samples;
}

// The session is one object for the whole process, so what a test leaves in it is what the next
// one finds; the folder is new for each test.
class AudioDeviceTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    AudioSession& session = AudioSession::SharedInstance();
};

class RecorderDeviceTest : public AudioDeviceTest {
protected:
    QtAudioRecorderService recorder{session, std::make_shared<platform::RecordPermission>(),
                                     platform::FileSystem(folder.path(), folder.path()), ThreadedAudioRecorder::Factory()};
};

// The file as the recogniser reads it; fails the test when it does not read.
std::vector<float> ReadRecording(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const WavFormat format = WavFormat::Read(file, {}, WavSampleReader::SampleRate);
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.bitsPerSample, 16);
    EXPECT_EQ(format.dataOffset, 44);
    // Half a second of 16-bit mono at 16 kHz is 16000 bytes, in a file of 16044. A size field not
    // brought up to date when the recording ended would fail here.
    EXPECT_EQ(format.dataSize, file.size() - 44);
    file.seek(0);
    return WavSampleReader::ReadSamples(file, {});
}

TEST_F(RecorderDeviceTest, RecordsHalfASecondThatTheWavReaderReads) {
    test::wait(recorder.StartAsync());
    EXPECT_EQ(session.Category(), AudioSessionCategory::Record);
    EXPECT_TRUE(session.IsActive());
    RunEventsFor(500ms);
    const QString path = test::wait(recorder.StopAsync());
    EXPECT_FALSE(session.IsActive());

    const std::vector<float> samples = ReadRecording(path);
    // The null source may hand over up to its latency at once when it wakes.
    EXPECT_GE(samples.size(), 16000 / 4);
    // Half a second is 8000 samples at 16 kHz; the test accepts from 4000, a quarter of a second,
    // to 64000, four seconds.
    EXPECT_LE(samples.size(), 16000 * 4);

    // The player takes the recording too, at its exact length (less the tick
    // that the truncation of the player's seconds may drop).
    QtAudioPlaybackService player;
    test::wait(player.LoadAsync(path));
    // A tick is 100 ns, so one sample at 16 kHz lasts 10,000,000 / 16000 = 625 ticks; 8000 samples
    // make 5,000,000, and 4,999,999 passes as well.
    const std::int64_t ticks = static_cast<std::int64_t>(samples.size()) * 625;
    EXPECT_GE(player.Duration().Ticks(), ticks - 1);
    EXPECT_LE(player.Duration().Ticks(), ticks);
    test::wait(player.UnloadAsync());
}

TEST_F(RecorderDeviceTest, ARecordingCutShortByANewStartIsStillAWholeFile) {
    test::wait(recorder.StartAsync());
    RunEventsFor(300ms);
    // No stop comes before this start: the recorder has to finish the first file itself, header
    // included.
    test::wait(recorder.StartAsync());
    RunEventsFor(300ms);
    const QString second = test::wait(recorder.StopAsync());

    // StopAsync returns only the second path, so the first file is found by listing the folder
    // they share. Two entries also show that the new start did not write over the first recording.
    const QStringList files = QDir(QFileInfo(second).absolutePath()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 2);
    for (const QString& name : files) {
        const QString path = QFileInfo(second).absoluteDir().filePath(name);
        EXPECT_GT(QFileInfo(path).size(), 44) << name.toStdString();
        EXPECT_FALSE(ReadRecording(path).empty()) << name.toStdString();
    }
}

// A recording into a cache on a read-only disk fails with the system's
// reason, whether the application cache folder is there already or not.
// Root ignores file modes: only a read-only mount makes a folder unwritable.
struct ReadOnlyCacheCase {
    const char* name;
    bool folderMade;
    // A regular expression for the whole message; %1 stands for the cache path, which is known
    // only once the test has its temporary folder.
    std::string message;
};

void PrintTo(const ReadOnlyCacheCase& c, std::ostream* out) { *out << c.name; }

class ReadOnlyCacheRecorderTest : public AudioDeviceTest, public ::testing::WithParamInterface<ReadOnlyCacheCase> {
protected:
    // The order matters: mount a small writable file system, make the folder in it if the case
    // wants one, then turn it read-only. Where the mount fails the test is skipped, and GoogleTest
    // still calls TearDown.
    void SetUp() override {
        QDir().mkpath(cache);
        if (std::system(("mount -t tmpfs -o size=64k tmpfs '" + cache.toStdString() + "' 2>/dev/null").c_str()) != 0)
            GTEST_SKIP() << "no mount here";
        // Set before the remount, so that a remount that fails still gets its unmount in TearDown.
        mounted = true;
        if (GetParam().folderMade) QDir().mkpath(cache + "/Quorvel");
        ASSERT_EQ(std::system(("mount -o remount,ro '" + cache.toStdString() + "'").c_str()), 0);
    }
    void TearDown() override {
        // Runs before the temporary folder is destroyed, whose removal of its contents would
        // otherwise meet the read-only mount. With -l the mount is detached even if something
        // still has it open.
        if (mounted) std::system(("umount -l '" + cache.toStdString() + "'").c_str());
    }

    QString cache = folder.filePath("cache");
    bool mounted = false;
};

TEST_P(ReadOnlyCacheRecorderTest, StartSaysWhyItCannot) {
    QtAudioRecorderService recorder{session, std::make_shared<platform::RecordPermission>(),
                                    platform::FileSystem(cache, folder.path()), ThreadedAudioRecorder::Factory()};
    try {
        test::wait(recorder.StartAsync());
        ADD_FAILURE() << "a recording on a read-only disk";
    } catch (const std::exception& error) {
        EXPECT_THAT(error.what(), ::testing::MatchesRegex(
                                      QString::fromStdString(GetParam().message).arg(cache).toStdString()));
    }
    // The failed start must not leave a recording behind that could be stopped.
    EXPECT_THROW(test::wait(recorder.StopAsync()), InvalidOperation);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadOnlyCacheRecorderTest,
    ::testing::Values(
        ReadOnlyCacheCase{"FolderThere", true,
                          "Preparing the recorder failed\\. Cannot write %1/Quorvel/recording-.*\\.wav: Read-only "
                          "file system"},
        ReadOnlyCacheCase{"FolderMissing", false, "Cannot create the folder %1/Quorvel: Read-only file system"}),
    [](const auto& info) { return std::string(info.param.name); });

class PlayerDeviceTest : public AudioDeviceTest {
protected:
    QtAudioPlaybackService player;  // the shared session and the default output
    QString path = folder.filePath("tone.wav");
};

TEST_F(PlayerDeviceTest, PlaysPausesSeeksAndStopsByItselfAtTheEnd) {
    // 8000 frames at 16 kHz last half a second, the 5,000,000 ticks expected below.
    test::WavFixture().Samples(Tone(8000, 1, 16)).WriteTo(path);
    test::wait(player.LoadAsync(path));
    EXPECT_EQ(player.Duration(), TimeSpan(5'000'000));
    EXPECT_EQ(session.Category(), AudioSessionCategory::Playback);
    EXPECT_TRUE(session.IsActive());

    test::wait(player.PlayAsync());
    EXPECT_TRUE(player.IsPlaying());
    test::spinUntil([&] { return player.Position() > TimeSpan::Zero(); }, 3s);

    test::wait(player.PauseAsync());
    EXPECT_FALSE(player.IsPlaying());
    const TimeSpan paused = player.Position();
    // Gives a late position update the chance to arrive, which would show as a change from the
    // paused position.
    RunEventsFor(150ms);
    EXPECT_EQ(player.Position(), paused);

    test::wait(player.SeekAsync(TimeSpan(1'000'000)));
    EXPECT_EQ(player.Position(), TimeSpan(1'000'000));
    EXPECT_FALSE(player.IsPlaying());
    // Positions outside the audio are clamped, not refused: one tick before the start gives zero,
    // and ten seconds gives the end at half a second.
    test::wait(player.SeekAsync(TimeSpan(-1)));
    EXPECT_EQ(player.Position(), TimeSpan::Zero());
    test::wait(player.SeekAsync(TimeSpan::FromMilliseconds(10'000)));
    EXPECT_EQ(player.Position(), player.Duration());

    // A seek while playing carries on from the new place.
    test::wait(player.SeekAsync(TimeSpan::Zero()));
    test::wait(player.PlayAsync());
    test::wait(player.SeekAsync(TimeSpan(3'000'000)));
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_GE(player.Position(), TimeSpan(3'000'000));

    test::spinUntil([&] { return !player.IsPlaying(); }, 5s);
    EXPECT_EQ(player.Position(), player.Duration());
    EXPECT_TRUE(player.IsLoaded());

    // Playing again at the end ends at once, where it was.
    test::wait(player.PlayAsync());
    test::spinUntil([&] { return !player.IsPlaying(); }, 2s);
    EXPECT_EQ(player.Position(), player.Duration());

    test::wait(player.UnloadAsync());
    EXPECT_FALSE(player.IsLoaded());
    EXPECT_FALSE(session.IsActive());
}

TEST_F(PlayerDeviceTest, AudioWithoutSamplesLoadsAndEndsAsSoonAsItPlays) {
    // With no samples the start and the end are the same place, so playback has to end without any
    // progress in the position.
    test::WavFixture().WriteTo(path);
    test::wait(player.LoadAsync(path));
    EXPECT_EQ(player.Duration(), TimeSpan::Zero());
    test::wait(player.PlayAsync());
    test::spinUntil([&] { return !player.IsPlaying(); }, 2s);
    EXPECT_EQ(player.Position(), TimeSpan::Zero());
}

// Every PCM layout the recogniser reads plays to its end, with its length
// exact from the header.
struct Layout {
    const char* name;
    quint16 bits;
    quint16 channels;
    bool extensible;
};

class PlayerLayoutTest : public PlayerDeviceTest, public ::testing::WithParamInterface<Layout> {};

TEST_P(PlayerLayoutTest, PlaysToTheEnd) {
    const Layout layout = GetParam();
    test::WavFixture fixture;
    // Tone gets the same depth and channel count as the header, or the length would be off. Its
    // count is in frames, so 1600 is 0.1 s, or 1,000,000 ticks, in every layout.
    fixture.BitsPerSample(layout.bits).Channels(layout.channels).Samples(Tone(1600, layout.channels, layout.bits));
    if (layout.extensible) fixture.Extensible();
    fixture.WriteTo(path);

    test::wait(player.LoadAsync(path));
    EXPECT_EQ(player.Duration(), TimeSpan(1'000'000));
    test::wait(player.PlayAsync());
    test::spinUntil([&] { return !player.IsPlaying(); }, 5s);
    EXPECT_EQ(player.Position(), player.Duration());
}

// GoogleTest builds the test names from these names, so they have to be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Layouts, PlayerLayoutTest,
                         ::testing::Values(Layout{"Unsigned8BitMono", 8, 1, false},
                                           Layout{"Signed16BitStereo", 16, 2, false},
                                           Layout{"Signed24BitStereo", 24, 2, false},
                                           Layout{"Signed32BitMono", 32, 1, false},
                                           Layout{"Extensible16BitMono", 16, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel
