// The speech service's provisioning and run logic, driven by a scripted engine.
#include "core/audio_errors.h"
#include "core/speech_errors.h"
#include "core/speech_log.h"
#include "core/whisper_local_service.h"
#include "base/errors.h"
#include "support/app_folders.h"
#include "support/event_loop.h"
#include "support/fake_speech_engine.h"
#include "support/progress_log.h"
#include "support/qt_printers.h"
#include "support/warning_recorder.h"
#include "support/wav_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace quorvel {
namespace {

using test::AppFolders;
using test::FakeRecognition;
using test::FakeSpeechEngine;
using test::ProgressLog;
using test::WavFixture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Durations in the tests come from here; the service takes them as given, whatever the length of
// the audio in the buffer.
TimeSpan Seconds(double seconds) { return TimeSpan::FromSeconds(seconds); }
// The engine's own unit: 150 is 1.5 s, or 15'000'000 ticks of 100 ns. Expected segment times can
// so be written with the numbers the script emits.
TimeSpan Centi(std::int64_t units) { return TimeSpan::FromCentiseconds(units); }

// Tests set the folders and the engine's load switches before they build the service, because its
// constructor already loads the model or starts copying it. The engine's script is only needed
// once a transcription runs, so it may be set later.
class SpeechServiceTest : public ::testing::Test {
protected:
    SpeechServiceTest() : engine(std::make_shared<FakeSpeechEngine>()) {
        // 1600 silent samples: TheWholeAudioReachesTheEngine expects this very count back, so
        // changing it here means changing it there.
        audio.setData(WavFixture().Samples(std::vector<qint32>(1600, 0)).Bytes());
        // The buffer stays open for the service to read. QBuffer ignores setData while open, so a
        // test that wants other audio must close it first.
        audio.open(QIODevice::ReadOnly);
    }

    // The file is written before the service is built, so the constructor finds it and loads at
    // once, with no copy to wait for. Its content does not matter to the fake engine, only its
    // path.
    std::unique_ptr<WhisperLocalService> ServiceWithModel() {
        AppFolders::WriteFile(folders.ModelPath(), "model");
        return std::make_unique<WhisperLocalService>(folders.FileSystem(), engine);
    }

    // Blocks until the transcription ends and lets its exception through, which the EXPECT_THROW
    // checks depend on. Reports of repeated calls add up in the same log.
    TranscriptionDocumentPtr Transcribe(WhisperLocalService& service, TimeSpan duration,
                                        std::optional<QString> prompt = std::nullopt, std::stop_token stop = {}) {
        return test::wait(service.TranscribeAsync(audio, duration, std::move(prompt), log.Sink(), stop));
    }

    AppFolders folders;
    // Shared with the service, so a test can still change the script or the switches after the
    // service is built and read the records afterwards.
    std::shared_ptr<FakeSpeechEngine> engine;
    QBuffer audio;
    ProgressLog log;
};

// --- Provisioning ---

TEST_F(SpeechServiceTest, ModelInPlaceIsLoadedBeforeTheConstructorReturns) {
    // The load is checked without waiting for anything in between: a load moved to the background
    // would fail the next line.
    auto service = ServiceWithModel();
    EXPECT_THAT(engine->LoadedPaths(), ElementsAre(folders.ModelPath().toStdString()));
    engine->script = [](FakeRecognition& run) {
        // The engine's text starts with a space, as whisper.cpp's segments do; the kept segment is
        // the trimmed "Hi", ending at 50 units, or 0.5 s.
        run.Emit({{" Hi", 0, 50}});
        return 0;
    };
    auto document = Transcribe(*service, Seconds(1));
    EXPECT_THAT(document->Segments(), ElementsAre(TranscriptionSegment("Hi", Centi(0), Centi(50))));
}

TEST_F(SpeechServiceTest, MissingModelIsCopiedFromThePackageThenLoaded) {
    QByteArray packaged(300'000, '\0');
    // Bytes run 0, 7, 14 and so on and return to 0 only after 256 steps, so a copy that is cut
    // short, zero-filled or shifted by a few bytes compares unequal.
    for (int i = 0; i < packaged.size(); ++i) packaged[i] = static_cast<char>(i * 7);
    AppFolders::WriteFile(folders.PackagedModelPath(), packaged);

    WhisperLocalService service(folders.FileSystem(), engine);
    // The copy is still running: the constructor did not wait for it.
    EXPECT_THAT(engine->LoadedPaths(), IsEmpty());
    // The inner catch checks the message and rethrows, so that EXPECT_THROW still sees the
    // exception and checks its type.
    EXPECT_THROW(
        {
            try {
                Transcribe(service, Seconds(1));
            } catch (const InvalidOperation& error) {
                EXPECT_STREQ(error.what(), WhisperLocalService::NotReadyMessage);
                throw;
            }
        },
        InvalidOperation);
    // Readiness is checked before the start is reported. This differs from a rejected model, where
    // the start report does come first.
    EXPECT_THAT(log.Reports(), IsEmpty());

    // The load follows the finished copy, so once the engine has been given a path the file can be
    // compared in full.
    test::spinUntil([&] { return !engine->LoadedPaths().empty(); });
    QFile copy(folders.ModelPath());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), packaged);
    // Only the model: the temporary file of the copy was renamed into place.
    EXPECT_THAT(QDir(folders.CacheFolder()).entryList(QDir::Files), ElementsAre(QString("ggml-small.bin")));
    EXPECT_NO_THROW(Transcribe(service, Seconds(1)));
}

// One way in which no usable model comes about. Each leads to the same InvalidOperation for the
// caller; only the logged cause may differ.
struct FailedProvisioning {
    const char* name;
    // Runs before the service is built, since the constructor is what meets the obstacle.
    std::function<void(const AppFolders&, FakeSpeechEngine&)> arrange;
    // What the logged cause says.
    const char* cause = "could not be provided";
};

void PrintTo(const FailedProvisioning& c, std::ostream* out) { *out << c.name; }

// The recorder is a member, so it is already listening when the test body builds the service and
// catches warnings from the constructor too.
class FailedProvisioningTest : public SpeechServiceTest,
                               public ::testing::WithParamInterface<FailedProvisioning> {
protected:
    // The speech category's warnings while the test runs.
    const test::WarningRecorder warnings{SpeechLog()};
};

TEST_P(FailedProvisioningTest, EveryTranscriptionSaysTheModelIsNotReady) {
    GetParam().arrange(folders, *engine);
    WhisperLocalService service(folders.FileSystem(), engine);
    // Two attempts show that the failure lasts and that asking again does not log again: the
    // warning count below is still one.
    for (int attempt = 0; attempt < 2; ++attempt) EXPECT_THROW(Transcribe(service, Seconds(1)), InvalidOperation);
    // Nobody is told at the time, but the cause is logged, once.
    ASSERT_EQ(warnings.Warnings().size(), 1);
    EXPECT_THAT(warnings.Warnings().front().toStdString(), ::testing::HasSubstr(GetParam().cause));
    EXPECT_THAT(log.Reports(), IsEmpty());
    EXPECT_EQ(engine->RunCount(), 0);
}

// The first case arranges nothing, as the folders start without a packaged model. LoadRaises needs
// a file in place, or the load would not be reached; an engine that throws counts as failed
// provisioning, while one that merely rejects the file gives a ModelLoadError. In the last case
// the system's own error text must reach the log, with the folder it concerns.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedProvisioningTest,
    ::testing::Values(
        FailedProvisioning{"NoPackagedModel", [](const AppFolders&, FakeSpeechEngine&) {}},
        FailedProvisioning{"LoadRaises",
                           [](const AppFolders& folders, FakeSpeechEngine& engine) {
                               AppFolders::WriteFile(folders.ModelPath(), "model");
                               engine.throwOnLoad = true;
                           }},
        FailedProvisioning{"CacheFolderCannotBeMade",
                           [](const AppFolders& folders, FakeSpeechEngine&) {
                               // A file stands where the application cache folder belongs.
                               AppFolders::WriteFile(folders.CacheFolder(), "in the way");
                           },
                           "/Quorvel: File exists"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file at the model path is taken for the model and loaded by the next service, so a failed
// provisioning must not leave an empty or partial one there.
TEST_F(SpeechServiceTest, NoPackagedModelLeavesNothingAtTheModelPath) {
    WhisperLocalService service(folders.FileSystem(), engine);
    EXPECT_FALSE(QFile::exists(folders.ModelPath()));
    EXPECT_THAT(engine->LoadedPaths(), IsEmpty());
}

TEST_F(SpeechServiceTest, RejectedModelReportsTheStartThenFailsWithTheModelLoadErrorNamingTheFile) {
    // Must come before ServiceWithModel, whose constructor makes the load that is rejected.
    engine->rejectModel = true;
    auto service = ServiceWithModel();
    EXPECT_EQ(service->ModelLoaded(), false);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            Transcribe(*service, Seconds(3));
            // Records the failure without leaving the test, so the second attempt still runs. An
            // exception of another type is not caught here and fails the test by itself.
            ADD_FAILURE() << "a transcription without a model";
        } catch (const ModelLoadError& error) {
            EXPECT_THAT(error.what(), ::testing::HasSubstr("The speech model file " + folders.ModelPath().toStdString() +
                                                           " could not be loaded"));
        }
    }
    // Each attempt reports its start, 0 of 3 s, and then fails. No closing 3 of 3 s follows, since
    // that belongs to a run that succeeded.
    EXPECT_THAT(log.Reports(), ElementsAre(TranscriptionProgress(Seconds(0), Seconds(3)),
                                           TranscriptionProgress(Seconds(0), Seconds(3))));
    EXPECT_EQ(engine->RunCount(), 0);
}

// Start-up replaces a rejected model file and has it loaded again; a
// loaded model is never loaded twice.
TEST_F(SpeechServiceTest, ARejectedModelIsLoadedAgainOnceReplaced) {
    engine->rejectModel = true;
    auto service = ServiceWithModel();
    service->ReloadModel();
    EXPECT_EQ(service->ModelLoaded(), false);
    engine->rejectModel = false;
    service->ReloadModel();
    EXPECT_EQ(service->ModelLoaded(), true);
    service->ReloadModel();
    // The engine records rejected loads too: one from the constructor, one from the first reload,
    // and the successful one from the second. The third reload finds a loaded model and adds
    // nothing.
    EXPECT_EQ(engine->LoadedPaths().size(), 3u);
    EXPECT_NO_THROW(Transcribe(*service, Seconds(1)));
}

// --- Segments and progress ---

struct SegmentCase {
    const char* name;
    // Times are in the engine's units of 10 ms.
    std::vector<EngineSegment> emitted;
    // The upper limit of what is reported as processed, and the value of the closing report.
    TimeSpan duration;
    std::vector<TranscriptionSegment> kept;
    std::vector<TimeSpan> processed;  // every report, Total being the duration
};

void PrintTo(const SegmentCase& c, std::ostream* out) { *out << c.name; }

class SegmentHandlingTest : public SpeechServiceTest, public ::testing::WithParamInterface<SegmentCase> {};

// The log is compared right after the transcription returns, so the closing report must have
// arrived by then.
TEST_P(SegmentHandlingTest, KeepsAndReports) {
    const SegmentCase& c = GetParam();
    auto service = ServiceWithModel();
    engine->script = [emitted = c.emitted](FakeRecognition& run) {
        // One callback per segment, so each gets its own report. Several segments in one callback
        // are tested separately below.
        for (const auto& segment : emitted) run.Emit({segment});
        return 0;
    };
    auto document = Transcribe(*service, c.duration);
    EXPECT_THAT(document->Segments(), ::testing::ElementsAreArray(c.kept));
    std::vector<TranscriptionProgress> expected;
    for (TimeSpan processed : c.processed) expected.emplace_back(processed, c.duration);
    EXPECT_THAT(log.Reports(), ::testing::ElementsAreArray(expected));
}

// Each processed list opens with 0 and closes with the duration. Between them stands the end of
// each segment with text, capped at the duration: with 3 s, an end of 400 units gives 3 s rather
// than 4 s, and a later end of 150 gives 1.5 s, so reports may go backwards. With a zero duration
// the cap makes each report 0. White space alone still counts as progress, an empty text does not.
// The byte \xc3 opens a two-byte UTF-8 sequence that never ends, hence U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentHandlingTest,
    ::testing::Values(
        SegmentCase{"TimesConvertFromTenMillisecondUnits",
                    {{" One", 0, 150}, {" Two", 150, 321}},
                    Seconds(10),
                    {{"One", TimeSpan(0), TimeSpan(15'000'000)}, {"Two", TimeSpan(15'000'000), TimeSpan(32'100'000)}},
                    {Seconds(0), Seconds(1.5), Seconds(3.21), Seconds(10)}},
        SegmentCase{"OuterWhiteSpaceTrimmedInnerKept",
                    {{"\t Hello \u3000 world \n\u00a0", 0, 100}},
                    Seconds(5),
                    {{"Hello \u3000 world", Centi(0), Centi(100)}},
                    {Seconds(0), Seconds(1), Seconds(5)}},
        SegmentCase{"BlankTextReportedButNotKept",
                    {{" A", 0, 100}, {" \t\u2003", 100, 200}, {" B", 200, 300}},
                    Seconds(5),
                    {{"A", Centi(0), Centi(100)}, {"B", Centi(200), Centi(300)}},
                    {Seconds(0), Seconds(1), Seconds(2), Seconds(3), Seconds(5)}},
        SegmentCase{"EmptyTextNeitherKeptNorReported",
                    {{" A", 0, 100}, {"", 100, 200}},
                    Seconds(5),
                    {{"A", Centi(0), Centi(100)}},
                    {Seconds(0), Seconds(1), Seconds(5)}},
        SegmentCase{"ProcessedCappedAtDurationAndMayMoveBack",
                    {{" Late", 200, 400}, {" Early", 100, 150}},
                    Seconds(3),
                    {{"Late", Centi(200), Centi(400)}, {"Early", Centi(100), Centi(150)}},
                    {Seconds(0), Seconds(3), Seconds(1.5), Seconds(3)}},
        SegmentCase{"EndBeforeStartKeptAsGiven",
                    {{" Odd", 300, 200}},
                    Seconds(5),
                    {{"Odd", Centi(300), Centi(200)}},
                    {Seconds(0), Seconds(2), Seconds(5)}},
        SegmentCase{"ZeroDurationReportsZeroOnly",
                    {{" A", 0, 100}},
                    TimeSpan::Zero(),
                    {{"A", Centi(0), Centi(100)}},
                    {Seconds(0), Seconds(0), Seconds(0)}},
        SegmentCase{"NoSegmentsGiveStartEndAndAnEmptyDocument", {}, Seconds(4), {}, {Seconds(0), Seconds(4)}},
        SegmentCase{"InvalidUtf8BecomesReplacementCharacters",
                    {{" caf\xc3", 0, 100}},
                    Seconds(1),
                    {{QString("caf\ufffd"), Centi(0), Centi(100)}},
                    {Seconds(0), Seconds(1), Seconds(1)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpeechServiceTest, SegmentsEmittedTogetherAreHandledOnceEachInOrder) {
    auto service = ServiceWithModel();
    engine->script = [](FakeRecognition& run) {
        // Two new segments in one callback, then one in the next. Three results with "C" last mean
        // the second callback took up only what was new; starting again from the first segment
        // would give more.
        run.Emit({{" A", 0, 100}, {" B", 100, 200}});
        run.Emit({{" C", 200, 300}});
        return 0;
    };
    auto document = Transcribe(*service, Seconds(5));
    // An assertion, because the next line reads index 2.
    ASSERT_EQ(document->Segments().size(), 3u);
    EXPECT_EQ(document->Segments()[2].Text(), "C");
}

TEST_F(SpeechServiceTest, WithoutProgressSinkTheResultIsTheSame) {
    auto service = ServiceWithModel();
    engine->script = [](FakeRecognition& run) {
        run.Emit({{" A", 0, 100}});
        return 0;
    };
    // Calls the service directly, since the fixture's Transcribe passes the log's sink. An empty
    // sink must be skipped, not called.
    auto document = test::wait(service->TranscribeAsync(audio, Seconds(5), std::nullopt, {}, {}));
    EXPECT_THAT(document->Segments(), ElementsAre(TranscriptionSegment("A", Centi(0), Centi(100))));
}

TEST_F(SpeechServiceTest, TheWholeAudioReachesTheEngine) {
    auto service = ServiceWithModel();
    std::size_t seen = 0;
    engine->script = [&seen](FakeRecognition& run) {
        // Written while the script runs and read only after Transcribe has waited for the end, so
        // no lock is needed.
        seen = run.SampleCount();
        return 0;
    };
    Transcribe(*service, Seconds(1));
    // The full count although the duration given is 1 s: that value only scales the progress and
    // neither cuts nor pads the samples.
    EXPECT_EQ(seen, 1600u);
}

// --- Settings handed to the engine ---

struct PromptCase {
    const char* name;
    std::optional<QString> prompt;
    // Empty when nothing is left after trimming: the engine then gets no prompt at all rather than
    // an empty one.
    std::optional<std::string> initialPrompt;
};

void PrintTo(const PromptCase& c, std::ostream* out) { *out << c.name; }

class PromptTest : public SpeechServiceTest, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(PromptTest, BecomesTheInitialPrompt) {
    auto service = ServiceWithModel();
    Transcribe(*service, Seconds(1), GetParam().prompt);
    // An assertion, because the next line reads the first element.
    ASSERT_EQ(engine->PreparedSettings().size(), 1u);
    const RecognitionSettings settings = engine->PreparedSettings()[0];
    EXPECT_EQ(settings.initialPrompt, GetParam().initialPrompt);
    EXPECT_EQ(settings.language, "auto");
    // Compares with the service's own function for this machine's processor count, so it only
    // shows that the result is handed on. The function's values are pinned by
    // RecognitionThreadCountTest.
    EXPECT_EQ(settings.threadCount, WhisperLocalService::RecognitionThreadCount(std::thread::hardware_concurrency()));
}

// Unicode white space is trimmed like ASCII: the ideographic space, the line separator and the
// no-break space all go from the ends. Inside the text it stays, as the double space and the tab
// of the fourth case show. The ë must arrive as its two UTF-8 bytes, c3 ab.
INSTANTIATE_TEST_SUITE_P(
    Cases, PromptTest,
    ::testing::Values(PromptCase{"None", std::nullopt, std::nullopt},
                      PromptCase{"Empty", QString(""), std::nullopt},
                      PromptCase{"OnlyWhiteSpace", QString(" \t\r\n\u3000\u2028"), std::nullopt},
                      PromptCase{"TrimmedInnerSpaceKept", QString("  Ada  Lovelace,\tBabbage \n"),
                                 std::string("Ada  Lovelace,\tBabbage")},
                      PromptCase{"NonAsciiAsUtf8", QString("\u00a0Zoë\u00a0"), std::string("Zo\xc3\xab")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecognitionThreadCountTest, TheSmallerOfFourAndTheHardwareAtLeastOne) {
    // The standard lets hardware_concurrency return 0 when the count is unknown; that must still
    // give one thread. From four on the result stays at 4, so 5 and 128 give the same.
    const std::pair<unsigned, int> cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 4}, {128, 4}};
    for (auto [hardware, expected] : cases)
        EXPECT_EQ(WhisperLocalService::RecognitionThreadCount(hardware), expected) << hardware;
}

// --- Failures ---

TEST_F(SpeechServiceTest, ResultCodeBecomesTheRecognitionErrorAfterReportsMade) {
    auto service = ServiceWithModel();
    engine->script = [](FakeRecognition& run) {
        run.Emit({{" A", 0, 100}});
        // A failing code without a stop request. AbortDuringRecognition returns the same -6 after
        // a request and expects a cancellation instead.
        return -6;
    };
    try {
        Transcribe(*service, Seconds(5));
        FAIL() << "expected a recognition error";
    } catch (const RecognitionError& error) {
        EXPECT_EQ(error.Code(), -6);
        EXPECT_EQ(error.what(), RecognitionErrorMessage(-6));
    }
    // The report for the segment made before the failure stands, but the closing 5 of 5 s is
    // missing.
    EXPECT_THAT(log.Reports(), ElementsAre(TranscriptionProgress(Seconds(0), Seconds(5)),
                                           TranscriptionProgress(Seconds(1), Seconds(5))));
}

TEST_F(SpeechServiceTest, NoDecodingStateFailsWithTheRecognitionError) {
    engine->failDecodingState = true;
    auto service = ServiceWithModel();
    try {
        Transcribe(*service, Seconds(5));
        FAIL() << "expected a recognition error";
    } catch (const RecognitionError& error) {
        // No run took place, so there is no result code to pass on; an empty code tells this case
        // from a run that failed.
        EXPECT_EQ(error.Code(), std::nullopt);
    }
}

TEST_F(SpeechServiceTest, UnacceptedAudioFailsAfterTheFirstReportWithoutRecognition) {
    auto service = ServiceWithModel();
    // Closed first, because setData has no effect on an open QBuffer and the accepted audio would
    // stay in place.
    audio.close();
    audio.setData(WavFixture().SampleRate(44'100).Samples({1, 2}).Bytes());
    audio.open(QIODevice::ReadOnly);
    EXPECT_THROW(Transcribe(*service, Seconds(2)), UnsupportedAudio);
    // The start is reported before the audio is examined, so this one report is made even though
    // the engine is not run.
    EXPECT_THAT(log.Reports(), ElementsAre(TranscriptionProgress(Seconds(0), Seconds(2))));
    EXPECT_EQ(engine->RunCount(), 0);
}

// --- Cancellation ---

TEST_F(SpeechServiceTest, CancelledBeforeTheCallNothingIsReportedOrPrepared) {
    auto service = ServiceWithModel();
    std::stop_source source;
    source.request_stop();
    EXPECT_THROW(Transcribe(*service, Seconds(1), std::nullopt, source.get_token()), OperationCanceled);
    EXPECT_THAT(log.Reports(), IsEmpty());
    // Stricter than a run count of zero: the request is seen before the engine is even asked to
    // prepare.
    EXPECT_THAT(engine->PreparedSettings(), IsEmpty());
}

// The script stands for whisper.cpp: the consumer requests cancellation on
// the first report after the start; the script waits for that, then carries
// on as whisper.cpp would.
class CancellationTest : public SpeechServiceTest {
protected:
    // Must be called before Run, which passes on whatever sink is set. The start report has 0
    // processed and is let through, so the stop comes with the first segment; further calls to
    // request_stop have no effect.
    void CancelOnFirstSegment() {
        sink = log.Sink([this](const TranscriptionProgress& progress) {
            if (progress.Processed() > TimeSpan::Zero()) source.request_stop();
        });
    }
    // The predicate stays false and nobody notifies, so only the stop request ends the wait, at
    // once if it was already made. The mutex is there because the wait needs a lock. The report
    // must reach the consumer while the script is still running, or this would block for good.
    void WaitForStop() {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        wake.wait(lock, source.get_token(), [] { return false; });
    }
    // Passes the sink and token of this fixture, where Transcribe would pass the plain log sink
    // and so request no stop.
    TranscriptionDocumentPtr Run(std::unique_ptr<WhisperLocalService>& service) {
        return test::wait(service->TranscribeAsync(audio, Seconds(9), std::nullopt, sink, source.get_token()));
    }

    std::stop_source source;
    ProgressSink sink;
};

TEST_F(CancellationTest, AbortDuringRecognitionGivesTheCancellationErrorAndQueuesNothingMore) {
    auto service = ServiceWithModel();
    CancelOnFirstSegment();
    bool abortSeen = false;
    engine->script = [&](FakeRecognition& run) {
        run.Emit({{" A", 0, 100}});
        WaitForStop();
        // Emitted after the request, so it must not be reported: the log ends at 1 s, the end of
        // "A".
        run.Emit({{" B", 100, 200}});
        abortSeen = run.ShouldAbort();
        // The code whisper.cpp's abort leads to here. The service must give the request precedence
        // over it and not raise a RecognitionError.
        return abortSeen ? -6 : 0;
    };
    EXPECT_THROW(Run(service), OperationCanceled);
    EXPECT_TRUE(abortSeen);
    EXPECT_THAT(log.Reports(), ElementsAre(TranscriptionProgress(Seconds(0), Seconds(9)),
                                           TranscriptionProgress(Seconds(1), Seconds(9))));
}

TEST_F(CancellationTest, EncoderStoppedBeforeTheNextWindowStillGivesTheCancellationError) {
    auto service = ServiceWithModel();
    CancelOnFirstSegment();
    // Starts as true, so the check for false at the end also proves that the script got as far as
    // asking.
    bool encoderAllowed = true;
    engine->script = [&](FakeRecognition& run) {
        run.Emit({{" A", 0, 100}});
        WaitForStop();
        // whisper.cpp then returns success with the segments so far.
        encoderAllowed = run.EncoderBegin();
        // Success, with "A" already collected: the service has to look at the stop request after
        // the run as well, or it would return a partial transcript as complete.
        return 0;
    };
    EXPECT_THROW(Run(service), OperationCanceled);
    EXPECT_FALSE(encoderAllowed);
}

TEST_F(CancellationTest, SegmentsAfterTheRequestInOneCallbackAreNotQueued) {
    auto service = ServiceWithModel();
    CancelOnFirstSegment();
    engine->script = [&](FakeRecognition& run) {
        run.Emit({{" A", 0, 100}});
        WaitForStop();
        // Both arrive in one callback after the request, and the script returns success without
        // asking whether to abort. Only the start and "A" may be in the log, hence two reports.
        run.Emit({{" B", 100, 200}, {" C", 200, 300}});
        return 0;
    };
    EXPECT_THROW(Run(service), OperationCanceled);
    EXPECT_EQ(log.Reports().size(), 2u);
}

}  // namespace
}  // namespace quorvel
