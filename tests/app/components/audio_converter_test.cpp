// The converter to 16 kHz WAV: stand-in programs for each way a converter
// can end, and the real ffmpeg on a hostile file name.
#include "app/components/audio_converter.h"
#include "base/errors.h"
#include "core/wav_format.h"
#include "support/wav_fixture.h"

#include <gmock/gmock.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>
#include <thread>

namespace quorvel::components::pages {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;

class AudioConverterTest : public ::testing::Test {
protected:
    // The input and output members call this in their initialisers, so the folder has to be
    // declared before them.
    QString Path(const QString& name) const { return QDir(folder_.path()).filePath(name); }

    // A converter whose program is a shell script with this body.
    AudioConverter Script(const QByteArray& body) const {
        // The path is the same for each call, so a second script in one test replaces the first.
        const auto path = Path(QStringLiteral("converter.sh"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body);
        // The script has to be closed before it runs: Linux refuses to execute a file that is
        // still open for writing.
        file.close();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return AudioConverter(path);
    }

    QTemporaryDir folder_;
    // This file is never created. The scripts do not read their input, and the test with the real
    // ffmpeg writes its own.
    QString input_ = Path(QStringLiteral("input.mp3"));
    QString output_ = Path(QStringLiteral("output.wav"));
};

struct ExitCase {
    const char* name;
    const char* body;
    // None: the conversion succeeds.
    std::optional<std::string> message;
    // False where the text is checked only in part: the end by a signal, and the message that
    // carries three million letters.
    bool exact = true;  // else the message only has to contain it
};

void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.name; }

class ConverterExitTest : public AudioConverterTest, public ::testing::WithParamInterface<ExitCase> {};

// The shell loop in the script's first lines leaves the last argument, the output path, in `last`,
// so RIFF is written to the real output. A missing output after a failure therefore means that it
// was deleted, not that it was never made.
TEST_P(ConverterExitTest, TheExitDecidesAndAFailureLeavesNoOutput) {
    const auto& c = GetParam();
    // Every script writes some output first, as a converter that fails late would.
    const auto converter = Script(QByteArray("for last; do :; done\nprintf RIFF > \"$last\"\n") + c.body);
    if (!c.message) {
        EXPECT_NO_THROW(converter.Convert(input_, output_, {}));
        EXPECT_TRUE(QFileInfo::exists(output_));
        return;
    }
    try {
        converter.Convert(input_, output_, {});
        ADD_FAILURE() << "the conversion succeeded";
    } catch (const ConversionError& error) {
        if (c.exact)
            EXPECT_EQ(std::string(error.what()), *c.message);
        else
            EXPECT_THAT(error.what(), HasSubstr(*c.message));
    }
    EXPECT_FALSE(QFileInfo::exists(output_));
}

// LargeOutputOnBothPipes fills standard output before it writes a byte of error output, so a
// converter that waited for the end of one pipe before reading the other would hang with the
// script. In LargeErrorOutputThenFailure, tr turns zero bytes into the letter e, so the message
// can be recognised by the first few.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConverterExitTest,
    ::testing::Values(
        ExitCase{"ExitZero", "exit 0\n", std::nullopt},
        ExitCase{"ExitWithErrorOutput", "echo 'Invalid data found' >&2\nexit 3\n",
                 "ffmpeg exited with code 3. Errors: Invalid data found\n"},
        // Without error output the message ends with the second fixed text.
        ExitCase{"ExitWithoutErrorOutput", "exit 1\n", "ffmpeg exited with code 1. Errors: "},
        ExitCase{"KilledBySignal", "kill -KILL $$\n", "was ended by a signal before it finished", false},
        // Far more than a pipe holds, on both pipes: still read to the end.
        ExitCase{"LargeOutputOnBothPipes", "head -c 3000000 /dev/zero\nhead -c 3000000 /dev/zero >&2\nexit 0\n",
                 std::nullopt},
        ExitCase{"LargeErrorOutputThenFailure", "head -c 3000000 /dev/zero | tr '\\0' e >&2\nexit 4\n",
                 "ffmpeg exited with code 4. Errors: eeee", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The program's path lies in the test's own folder, where nothing creates it, so the start fails
// whether or not ffmpeg is installed.
TEST_F(AudioConverterTest, AMissingProgramIsNamedInTheError) {
    const AudioConverter converter(Path(QStringLiteral("no-such-ffmpeg")));
    try {
        converter.Convert(input_, output_, {});
        ADD_FAILURE() << "the conversion succeeded";
    } catch (const ConversionError& error) {
        EXPECT_THAT(error.what(), HasSubstr("no-such-ffmpeg"));
        EXPECT_THAT(error.what(), HasSubstr("could not be started"));
        EXPECT_THAT(error.what(), HasSubstr("ffmpeg"));
    }
}

// In the exit cases the script made the output, and a failure removes it. Here the file was there
// before the call and the script never touches it, so the same failure has to leave it alone.
TEST_F(AudioConverterTest, AnOutputThatExistsIsNeitherOverwrittenNorDeleted) {
    QFile existing(output_);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();
    EXPECT_THROW(Script("exit 1\n").Convert(input_, output_, {}), ConversionError);
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("keep me"));
}

// The script touches its marker only after writing the output, so once the marker is seen there is
// a file to remove. With exec, sleep takes the shell's place, so ending the started process leaves
// no sleeping child behind.
TEST_F(AudioConverterTest, AStopEndsARunningConverterAndRemovesItsOutput) {
    const auto started = Path(QStringLiteral("started"));
    const auto converter = Script("for last; do :; done\nprintf RIFF > \"$last\"\ntouch '" + started.toUtf8() +
                                  "'\nexec sleep 60\n");
    std::stop_source stop;
    std::exception_ptr failure;
    QElapsedTimer clock;
    clock.start();
    std::thread worker([&] {
        try {
            converter.Convert(input_, output_, stop.get_token());
        } catch (...) {
            // An exception that left the thread's function would end the whole test program, so it
            // is carried over to the main thread.
            failure = std::current_exception();
        }
    });
    while (!QFileInfo::exists(started) && clock.elapsed() < 30000) std::this_thread::yield();
    // The stop is requested even if the marker never appeared within 30 s, so the join below does
    // not depend on the script having got that far.
    stop.request_stop();
    worker.join();
    // The script would sleep for 60 s, so finishing in under 30 s shows that the stop ended it.
    EXPECT_LT(clock.elapsed(), 30000);
    // Rethrowing a null exception pointer is undefined, so the test has to stop here if nothing
    // was thrown.
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), OperationCanceled);
    EXPECT_FALSE(QFileInfo::exists(output_));
}

// The script writes each argument on a line of its own. A path split at its spaces would give more
// lines than the expected list, and one expanded by a shell would give different text.
TEST_F(AudioConverterTest, PathsReachTheConverterAsSingleArgumentsUnchanged) {
    const auto record = Path(QStringLiteral("arguments.txt"));
    const auto converter = Script("for a; do printf '%s\\n' \"$a\"; done > '" + record.toUtf8() + "'\n");
    const auto input = Path(QStringLiteral("-i \"quoted\" $(touch pwned) `id`.mp3"));
    converter.Convert(input, output_, {});
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto arguments = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(arguments, AudioConverter::Arguments(input, output_));
    EXPECT_TRUE(arguments.contains(input));
    EXPECT_TRUE(arguments.contains(QStringLiteral("-nostdin")));
    // The other scripts rely on this position: they take their last argument as the file to write.
    EXPECT_EQ(arguments.last(), output_);
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("pwned"))));
}

// The real converter: a 44.1 kHz stereo file under a hostile name becomes
// 16 kHz mono 16-bit WAV.
TEST_F(AudioConverterTest, FfmpegConvertsToSixteenKilohertzMono) {
    const auto input = Path(QStringLiteral("-y \"quoted\" $(touch pwned).wav"));
    // Two interleaved channels of 44100 samples make one second of sound. The values climb in
    // steps of 37 and wrap within -1000 to 999: the first is -1000, the next -963.
    std::vector<qint32> samples(2 * 44100);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<qint32>((i * 37) % 2000) - 1000;
    test::WavFixture().SampleRate(44100).Channels(2).Samples(samples).WriteTo(input);
    AudioConverter().Convert(input, output_, {});
    QFile converted(output_);
    ASSERT_TRUE(converted.open(QIODevice::ReadOnly));
    const auto format = WavFormat::Read(converted, {}, std::nullopt);
    EXPECT_EQ(format.sampleRate, 16000u);
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.bitsPerSample, 16);
    // Data size over byte rate is the length in seconds. At 16 kHz, mono and 16 bits, a second is
    // 32000 bytes, so the tolerance of 0.01 allows 320 bytes for what resampling adds or drops at
    // the ends.
    EXPECT_NEAR(static_cast<double>(format.dataSize) / format.byteRate, 1.0, 0.01);
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("pwned"))));
}

}  // namespace
}  // namespace quorvel::components::pages
