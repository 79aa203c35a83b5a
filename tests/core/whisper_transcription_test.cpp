// The speech service over the real whisper.cpp, with a generated model whose
// planted transcript is "Hello world." (0.00-1.00 s) and "This is a test."
// (1.02-2.80 s), and espeak-ng speech of those words (2.5 s, or padded to
// 120 s with silence).
#include "core/speech_errors.h"
#include "core/wav_sample_reader.h"
#include "core/whisper_local_service.h"
#include "base/errors.h"
#include "support/app_folders.h"
#include "support/event_loop.h"
#include "support/progress_log.h"
#include "support/qt_printers.h"
#include "support/wav_fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using test::AppFolders;
using test::ProgressLog;
using ::testing::ElementsAre;

TimeSpan Seconds(double seconds) { return TimeSpan::FromSeconds(seconds); }

// Length of a WAV file in ticks, taken from its sample count at 16,000 samples a second. The
// multiplication comes before the integer division so that fractions of a second survive: 40,000
// samples give two and a half seconds, not two.
TimeSpan DurationOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot open " + path.toStdString());
    const auto samples = WavSampleReader::ReadSamples(file, {});
    return TimeSpan(static_cast<std::int64_t>(samples.size()) * TimeSpan::TicksPerSecond / 16'000);
}

// GoogleTest builds a new fixture object for each test, so the folders and the progress log are
// never shared and a count of reports covers one test alone.
class WhisperTranscriptionTest : public ::testing::Test {
protected:
    // Runs before each test body, so a test that needs a different model file has to overwrite
    // this one before it transcribes.
    void SetUp() override { folders.PlaceModel(QUORVEL_TEST_MODEL); }

    // Runs one transcription to its end and returns the document, or lets the run's exception
    // through to the test. The defaults give a run that cannot be stopped and has no prompt.
    TranscriptionDocumentPtr Transcribe(WhisperLocalService& service, const QString& speech, ProgressSink sink,
                                        std::stop_token stop = {}, std::optional<QString> prompt = std::nullopt) {
        QFile audio(speech);
        if (!audio.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot open the speech file");
        // The service reads from the local file by reference, so the wait has to happen here,
        // while the file is still open and in scope. Returning the task instead would leave it
        // with a destroyed device.
        return test::wait(
            service.TranscribeAsync(audio, DurationOf(speech), std::move(prompt), std::move(sink), stop), 60s);
    }

    AppFolders folders;
    ProgressLog log;
};

TEST_F(WhisperTranscriptionTest, TranscribesSpeechIntoThePlantedSegmentsWithProgress) {
    WhisperLocalService service(folders.FileSystem());
    const TimeSpan duration = DurationOf(QUORVEL_TEST_SPEECH);
    // An assertion rather than an expectation, because the progress values below are built from
    // this duration and would mean little with another one.
    ASSERT_EQ(duration, Seconds(2.5));

    // The prompt carries blanks at both ends, and the planted segments are expected unchanged with
    // it.
    auto document = Transcribe(service, QUORVEL_TEST_SPEECH, log.Sink(), {}, QString("  Names: Ada  "));

    // Two segments make four reports: zero at the start, 1 s after the first segment, 2.5 s for
    // the second, whose end at 2.8 s lies past the audio, and 2.5 s again at the end.
    EXPECT_THAT(document->Segments(),
                ElementsAre(TranscriptionSegment("Hello world.", Seconds(0), Seconds(1)),
                            TranscriptionSegment("This is a test.", Seconds(1.02), Seconds(2.8))));
    // The second segment ends after the audio: its report is capped.
    EXPECT_THAT(log.Reports(), ElementsAre(TranscriptionProgress(Seconds(0), duration),
                                           TranscriptionProgress(Seconds(1), duration),
                                           TranscriptionProgress(duration, duration),
                                           TranscriptionProgress(duration, duration)));
}

// With nothing to transcribe, the opening and closing reports still come, both as zero of zero,
// and the result is a document without segments rather than an error.
TEST_F(WhisperTranscriptionTest, AudioWithoutSamplesGivesAnEmptyDocument) {
    QTemporaryDir folder;
    const QString empty = folder.filePath("empty.wav");
    test::WavFixture().WriteTo(empty);
    WhisperLocalService service(folders.FileSystem());

    auto document = Transcribe(service, empty, log.Sink());

    EXPECT_TRUE(document->Segments().empty());
    EXPECT_THAT(log.Reports(), ElementsAre(TranscriptionProgress(Seconds(0), Seconds(0)),
                                           TranscriptionProgress(Seconds(0), Seconds(0))));
}

TEST_F(WhisperTranscriptionTest, ConcurrentRunsShareTheModel) {
    WhisperLocalService service(folders.FileSystem());
    // Each run gets its own file object because a QFile has a single read position, which two runs
    // would otherwise move under each other.
    QFile first(QUORVEL_TEST_SPEECH), second(QUORVEL_TEST_SPEECH);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
    // Both tasks are created before either is waited for, so that the runs can overlap on one
    // service. The empty sinks also cover runs whose caller wants no progress.
    auto a = service.TranscribeAsync(first, Seconds(2.5), std::nullopt, {}, {});
    auto b = service.TranscribeAsync(second, Seconds(2.5), std::nullopt, {}, {});
    auto documentA = test::wait(std::move(a), 60s);
    auto documentB = test::wait(std::move(b), 60s);
    EXPECT_EQ(documentA->Segments().size(), 2u);
    // Comparing the second result with the first shows that neither run disturbed the other's
    // segments.
    EXPECT_THAT(documentB->Segments(), ::testing::ElementsAreArray(documentA->Segments()));
}

TEST_F(WhisperTranscriptionTest, CancellationPartWayStopsTheRunWithTheCancellationError) {
    WhisperLocalService service(folders.FileSystem());
    std::stop_source source;
    // Requested by the consumer at the first segment, as a user would while
    // whisper.cpp works through two minutes of audio.
    auto sink = log.Sink([&source](const TranscriptionProgress& progress) {
        // The opening report has zero progress and must not trigger the stop, or the run would end
        // before any segment was produced. The first segment reports 1 s and does trigger it.
        if (progress.Processed() > TimeSpan::Zero()) source.request_stop();
    });
    EXPECT_THROW(Transcribe(service, QUORVEL_TEST_LONG_SPEECH, sink, source.get_token()), OperationCanceled);
    // A full run reports over forty windows of segments; a stopped one
    // ends within the window it was in.
    EXPECT_LT(log.Reports().size(), 8u);
}

TEST_F(WhisperTranscriptionTest, MalformedModelIsNotLoadedAndEveryRunFailsWithTheModelLoadError) {
    // Replaces the model placed by the set-up with 19,000 bytes of plain text, before the service
    // is created.
    AppFolders::WriteFile(folders.ModelPath(), QByteArray("not a whisper model").repeated(1000));
    WhisperLocalService service(folders.FileSystem());
    // The second attempt uses the same service, so a failed load must not leave behind a state in
    // which the next run hangs, succeeds or fails differently.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_THROW(Transcribe(service, QUORVEL_TEST_SPEECH, log.Sink()), ModelLoadError);
    // One report for each attempt: the opening one is sent before the model load fails, and no
    // closing one follows.
    EXPECT_EQ(log.Reports().size(), 2u);
}

}  // namespace
}  // namespace quorvel
