// The workspace page's import failures, the transcription run with its
// cancellation, recording, and disposal during each phase.
#include "transcribe_fixture.h"

#include "app/components/spinner_markup.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <thread>

namespace quorvel::components::pages {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The engine's script has two gates that a test opens: emit_ lets the single segment out and
// release_ lets the run end. By default the segment comes at once and the run then hangs, which
// gives a test time to look at the overlay, cancel or dispose. Both waits also end on an abort, so
// a cancelled run needs no release. Tests that only want the finished result set release_ before
// they start.
class TranscribeRunTest : public TranscribeFixture {
protected:
    void SetUp() override {
        // Emits one segment once allowed, then waits until the run is
        // cancelled or released.
        fakes_.engine->script = [this](test::FakeRecognition& run) {
            while (!emit_ && !run.ShouldAbort()) std::this_thread::sleep_for(1ms);
            // The segment lasts 100 hundredths, one second, which is what the progress display
            // counts up to. The leading space does not appear in the shown transcript.
            run.Emit({{" Hello world.", 0, 100}});
            while (!release_ && !run.ShouldAbort()) std::this_thread::sleep_for(1ms);
            // The result is 0 after an abort too, so the cancelled status the tests expect does
            // not come from a failing return value.
            return 0;
        };
        Show();
    }

    void TearDown() override {
        // Comes before the base class check: an assertion that leaves a test early may leave the
        // script waiting, and the open gate lets it finish.
        release_ = true;
        TranscribeFixture::TearDown();
    }

    void WaitForCancelButton() { SettleUntil([this] { return Shown(".cancel-button"); }); }
    void WaitUntilIdle() { SettleUntilIdle(); }
    // Counts the page's requests to empty the file input. A browser reports no change when the
    // same file is chosen twice in a row, unless the input was emptied in between.
    std::size_t Resets() const { return Calls(texts::ResetFileInputFunction); }
    void ClickRecord() { ui_.Click(ui_.Find(QStringLiteral("button.record-button"))); }

    // Atomic because the script polls the flags while the test sets them.
    std::atomic<bool> emit_{true};
    std::atomic<bool> release_{false};
};

TEST_F(TranscribeRunTest, TheOverlayShowsProgressAndTheRunEndsWithTheTranscript) {
    // Holds the run before its segment, so the progress can be seen at 00:00.
    emit_ = false;
    ui_.Input(ui_.Find(QStringLiteral("input.prompt-input")), QStringLiteral("Quorvel, whisper"));
    Choose(QStringLiteral("speech.mp3"));
    WaitForCancelButton();
    EXPECT_TRUE(Shown(".overlay-progress"));
    // The start-up page's spinner, once, and nothing under the overlay in reach.
    const auto spinners = ui_.FindAll(QStringLiteral("span.spinner[aria-hidden=true]"));
    ASSERT_EQ(spinners.size(), 1u);
    // Chopping seven characters, the length of a closing span tag, makes this a prefix match: the
    // overlay has to begin with the spinner, and what follows is left open.
    EXPECT_TRUE(ui_.Find(QStringLiteral(".busy-overlay")).Html().startsWith(
        QStringLiteral("<div class=\"busy-overlay\" role=\"status\" aria-live=\"polite\">") +
        QString::fromUtf8(SpinnerMarkup.Html()).chopped(7)));
    const auto covered = ui_.Find(QStringLiteral(".empty-state"));
    EXPECT_TRUE(covered.Has(QStringLiteral("inert")));
    EXPECT_EQ(covered.Attribute(QStringLiteral("aria-hidden")), QStringLiteral("true"));
    EXPECT_EQ(ui_.Find(QStringLiteral(".progress-time")).Text(), QStringLiteral("00:00 / 00:01"));
    EXPECT_TRUE(ui_.Find(QStringLiteral("#workspace-drop-zone")).HasClass(QStringLiteral("disabled")));
    EXPECT_TRUE(ui_.Find(QStringLiteral("button.record-button")).Has(QStringLiteral("disabled")));
    emit_ = true;
    // The segment ends at 1 s and moves the progress to the full length. The run is still held by
    // release_, so the overlay is there to be read.
    SettleUntil([this] { return ui_.Find(QStringLiteral(".progress-time")).Text() == QStringLiteral("00:01 / 00:01"); });
    release_ = true;
    WaitUntilIdle();
    EXPECT_EQ(Status(), T(texts::TranscriptionDoneStatus));
    EXPECT_FALSE(Shown(".busy-overlay"));
    const auto content = ui_.Find(QStringLiteral(".transcript-content"));
    EXPECT_FALSE(content.Has(QStringLiteral("inert")) || content.Has(QStringLiteral("aria-hidden")));
    // The prompt was read when the run started.
    ASSERT_EQ(fakes_.engine->PreparedSettings().size(), 1u);
    EXPECT_EQ(fakes_.engine->PreparedSettings()[0].initialPrompt, std::optional<std::string>("Quorvel, whisper"));
}

TEST_F(TranscribeRunTest, CancellingLeavesNoTranscriptAndKeepsTheConvertedAudio) {
    Choose(QStringLiteral("speech.mp3"));
    WaitForCancelButton();
    // The overlay goes with the run: the focus goes on to the player, or else the file input.
    const auto next = ui_.Find(QStringLiteral(".cancel-button")).Attribute(QStringLiteral("data-focus-next"));
    ASSERT_TRUE(next);
    // The attribute holds two selectors separated by a comma, in order of preference. Both are
    // tried out after the run has ended.
    EXPECT_EQ(next->split(u',').size(), 2);
    ui_.Click(ui_.Find(QStringLiteral(".cancel-button")));
    // Until the run has stopped, the button stays, disabled, with the cancelling caption.
    const auto button = ui_.TryFind(QStringLiteral(".cancel-button"));
    // The run may already have stopped by now, so the disabled state is checked only if the button
    // is still there and the page busy.
    if (button && page_->IsBusy()) {
        EXPECT_TRUE(button->Has(QStringLiteral("disabled")));
        EXPECT_EQ(button->Text(), T(texts::CancellingCaption));
    }
    page_->CancelTranscription();  // a second request changes nothing
    WaitUntilIdle();
    EXPECT_EQ(Status(), T(texts::TranscriptionCancelledStatus));
    // Nothing matches the first selector after a cancel, so the focus depends on the second one.
    EXPECT_FALSE(ui_.TryFind(next->split(u',').at(0).trimmed())) << "no player without a transcript";
    EXPECT_TRUE(ui_.TryFind(next->split(u',').at(1).trimmed()));
    EXPECT_TRUE(Shown(".empty-state"));
    EXPECT_FALSE(Shown(".busy-overlay"));
    EXPECT_FALSE(page_->HasActiveTranscription());
    EXPECT_EQ(ui_.Find(QStringLiteral(".transcript-status")).Text(), T(texts::NoTranscriptText));
    EXPECT_EQ(Resets(), 1u);
    const auto files = fakes_.CacheFiles();
    // One file is left, the converted audio; the copy made by the import is gone.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_THAT(files[0].toStdString(), StartsWith(texts::ConvertedFilePrefix));
    // A cancel after the end does nothing.
    page_->CancelTranscription();
    EXPECT_EQ(Status(), T(texts::TranscriptionCancelledStatus));
}

TEST_F(TranscribeRunTest, AFailedConversionShowsTheConvertersErrorAndLeavesNoFiles) {
    // The loop leaves the last argument, the output path, in a variable. The script writes a few
    // bytes there, reports on standard error and exits with 1, so there is a partial output to
    // clean up.
    fakes_.SetConverterScript("for last; do :; done\nprintf RIFF > \"$last\"\necho 'Invalid data found' >&2\nexit 1\n");
    Choose(QStringLiteral("broken.mp3"));
    WaitUntilIdle();
    // The status carries both the exit code and the converter's error text, including its line
    // end.
    EXPECT_EQ(Status(), T(texts::TranscriptionErrorPrefix) + QStringLiteral("ffmpeg exited with code 1. Errors: Invalid data found\n"));
    EXPECT_THAT(fakes_.CacheFiles(), IsEmpty()) << "neither the import copy nor a partial output stays";
    EXPECT_EQ(Resets(), 1u);
    EXPECT_EQ(fakes_.engine->RunCount(), 0);
}

// Content and stated size are separate, so the limit can be tested with three bytes instead of a
// real gibibyte.
struct SizeCase {
    const char* name;
    QByteArray content;
    qint64 reportedSize;
    bool accepted;
};

// GoogleTest calls this for its messages, which then show the case's name instead of a dump of its
// bytes.
void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

class ImportSizeTest : public TranscribeRunTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ImportSizeTest, OnlyFilesUpToOneGibibyteAreCopied) {
    // Opens the gate in advance, so an accepted file runs to its end without further help.
    release_ = true;
    const auto& c = GetParam();
    Choose(QStringLiteral("sized.mp3"), c.content, c.reportedSize);
    WaitUntilIdle();
    if (c.accepted) {
        EXPECT_EQ(Status(), T(texts::TranscriptionDoneStatus));
        return;
    }
    EXPECT_THAT(Status().toStdString(), StartsWith(std::string(texts::TranscriptionErrorPrefix) + "Supplied file with size"));
    // The refusal rests on the stated size alone: the source has not been read once.
    EXPECT_EQ(file_.Source->Reads(), 0) << "refused before any byte";
    EXPECT_THAT(fakes_.CacheFiles(), IsEmpty());
    EXPECT_FALSE(Shown(".import-progress"));
    EXPECT_EQ(Resets(), 1u);
}

// The limit is inclusive: 1024 * 1024 * 1024 = 1,073,741,824 bytes pass and one byte more is
// refused. An empty file is accepted as well.
INSTANTIATE_TEST_SUITE_P(Sizes, ImportSizeTest,
                         ::testing::Values(SizeCase{"Empty", QByteArray(), 0, true},
                                           SizeCase{"ExactlyOneGibibyte", QByteArray("abc"), 1'073'741'824, true},
                                           SizeCase{"OneByteMore", QByteArray("abc"), 1'073'741'825, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TranscribeRunTest, AChoiceWhileBusyIsIgnoredButClearsTheInput) {
    Choose(QStringLiteral("first.mp3"));
    WaitForCancelButton();
    Choose(QStringLiteral("second.mp3"));
    EXPECT_EQ(Resets(), 1u);
    EXPECT_FALSE(Shown(".dialog-backdrop"));
    release_ = true;
    WaitUntilIdle();
    // The second file was dropped, not queued: no further run follows the first.
    EXPECT_EQ(fakes_.engine->RunCount(), 1);
}

// Recording.

TEST_F(TranscribeRunTest, ARecordingIsTranscribedWhenItStops) {
    release_ = true;
    ClickRecord();
    // The start completes asynchronously, and a second click stops the recording only once it is
    // running.
    SettleUntil([this] { return fakes_.recorder->recording; });
    EXPECT_EQ(Status(), T(texts::RecordingStatus));
    ClickRecord();
    WaitUntilIdle();
    EXPECT_EQ(Status(), T(texts::TranscriptionDoneStatus));
    EXPECT_EQ(ui_.Find(QStringLiteral(".transcript-text")).Text(), QStringLiteral("Hello world."));
    EXPECT_EQ(ui_.Find(QStringLiteral(".record-caption")).Text(), T(texts::RecordButtonIdleLabel));
    // The player gets the recorder's own file, and loading it is the last thing asked of it.
    EXPECT_EQ(fakes_.playback->calls.last().toStdString(), ("load " + fakes_.recorder->stopPath).toStdString());
}

TEST_F(TranscribeRunTest, ARecordingThatEndsByItselfIsTranscribedAndSaysWhy) {
    release_ = true;
    ClickRecord();
    SettleUntil([this] { return fakes_.recorder->recording; });
    const QString cause = QStringLiteral("The audio input \"Headset\" is no longer available.");
    // Ends the recording from the recorder's side without a click; the page has to notice and make
    // the stop call itself.
    fakes_.recorder->interruption = cause;
    // Waiting for the stop comes first, so that the idle wait cannot be met before the page has
    // reacted.
    SettleUntil([this] { return fakes_.recorder->stops == 1; });
    WaitUntilIdle();
    // The cause stays in front of the final status, so it can still be read once the transcription
    // is done.
    EXPECT_EQ(Status(), T(texts::RecordingStoppedPrefix) + cause + QLatin1Char(' ') + T(texts::TranscriptionDoneStatus));
    EXPECT_EQ(ui_.Find(QStringLiteral(".transcript-text")).Text(), QStringLiteral("Hello world."));
    EXPECT_EQ(ui_.Find(QStringLiteral(".record-caption")).Text(), T(texts::RecordButtonIdleLabel));
    EXPECT_EQ(fakes_.recorder->stops, 1);
}

TEST_F(TranscribeRunTest, AFailedStartShowsItsCauseAndReturnsToIdle) {
    fakes_.recorder->startError = QStringLiteral("Microphone access was denied.");
    ClickRecord();
    ui_.Settle();
    EXPECT_EQ(Status(), T(texts::RecordingStartFailedPrefix) + QStringLiteral("Microphone access was denied."));
    // Back in the idle class, the button offers a new start.
    EXPECT_TRUE(ui_.Find(QStringLiteral("button.record-button")).HasClass(QStringLiteral("idle")));
}

TEST_F(TranscribeRunTest, AStopWithoutItsFileIsAnErrorNotDone) {
    // The recorder stops normally but leaves no file. The page has to find that out before the
    // engine is involved, hence the run count of 0 below.
    fakes_.recorder->writeFile = false;
    ClickRecord();
    SettleUntil([this] { return fakes_.recorder->recording; });
    ClickRecord();
    WaitUntilIdle();
    EXPECT_THAT(Status().toStdString(), StartsWith(texts::TranscriptionErrorPrefix));
    EXPECT_THAT(Status().toStdString(), HasSubstr("missing"));
    EXPECT_EQ(fakes_.engine->RunCount(), 0);
}

TEST_F(TranscribeRunTest, ARecordingStartsOnceWhileItsStartIsPending) {
    // Keeps the start pending over three clicks. The later two must neither start again nor count
    // as a stop, so the recording is still on at the end.
    fakes_.recorder->holdStart = true;
    ClickRecord();
    ClickRecord();
    ClickRecord();
    fakes_.recorder->ReleaseStart();
    SettleUntil([this] { return fakes_.recorder->recording; });
    ui_.Settle();
    EXPECT_EQ(fakes_.recorder->starts, 1);
    EXPECT_EQ(Status(), T(texts::RecordingStatus));
}

// A click that lands before the patch disabling the button.
TEST_F(TranscribeRunTest, AStopUnderWayIgnoresFurtherClicks) {
    release_ = true;
    ClickRecord();
    SettleUntil([this] { return fakes_.recorder->recording; });
    // Holds the stop open, so the second click below arrives while the first is still being
    // handled.
    fakes_.recorder->holdStop = true;
    ClickRecord();
    ClickRecord();
    EXPECT_EQ(fakes_.recorder->stops, 1);
    fakes_.recorder->ReleaseStop();
    // Being idle is not enough as a condition, since it might hold before the run begins; the run
    // count rules that out.
    SettleUntil([this] { return fakes_.engine->RunCount() >= 1 && !page_->IsBusy(); });
    ui_.Settle();
    EXPECT_EQ(fakes_.engine->RunCount(), 1);
    EXPECT_EQ(Status(), T(texts::TranscriptionDoneStatus));
    EXPECT_EQ(ui_.Find(QStringLiteral(".transcript-text")).Text(), QStringLiteral("Hello world."));
}

TEST_F(TranscribeRunTest, ImportIsRefusedWhileRecording) {
    ClickRecord();
    SettleUntil([this] { return fakes_.recorder->recording; });
    // Compared as a difference, so resets made earlier do not matter. A refused choice still
    // empties the input.
    const auto resets = Resets();
    Choose(QStringLiteral("speech.mp3"));
    EXPECT_EQ(Resets(), resets + 1);
    EXPECT_THAT(fakes_.CacheFiles(), IsEmpty());
    EXPECT_TRUE(fakes_.recorder->recording);
    EXPECT_EQ(Status(), T(texts::RecordingStatus));
}

// Disposal.

TEST_F(TranscribeRunTest, DisposalStopsARunningRecording) {
    ClickRecord();
    SettleUntil([this] { return fakes_.recorder->recording; });
    Dispose();
    EXPECT_FALSE(fakes_.recorder->recording);
    EXPECT_EQ(fakes_.recorder->stops, 1);
    EXPECT_EQ(fakes_.playback->calls.last(), QStringLiteral("unload"));
}

TEST_F(TranscribeRunTest, DisposalDuringAPendingStartStopsTheMicrophoneOnceItRuns) {
    fakes_.recorder->holdStart = true;
    ClickRecord();
    Dispose();
    // The start completes only after the page is gone, so nobody can click stop any more. The
    // disposed page has to stop the microphone itself.
    fakes_.recorder->ReleaseStart();
    SettleUntil([this] { return fakes_.recorder->stops == 1; });
    EXPECT_FALSE(fakes_.recorder->recording);
}

TEST_F(TranscribeRunTest, DisposalDuringARunCancelsItAndLeavesThePlayerAlone) {
    Choose(QStringLiteral("speech.mp3"));
    WaitForCancelButton();
    const auto calls = fakes_.playback->calls.size();
    Dispose();
    // The fixture keeps its own pointer to the page, so it can be asked after disposal. release_
    // is still false, which means only an abort can end this run.
    SettleUntil([this] { return !page_->IsBusy(); });
    EXPECT_FALSE(page_->HasActiveTranscription());
    // Only the disposal's own unload: no audio is loaded for a page that is gone.
    EXPECT_EQ(fakes_.playback->calls.size(), calls + 1);
    EXPECT_EQ(fakes_.playback->calls.last(), QStringLiteral("unload"));
}

TEST_F(TranscribeRunTest, DisposalDuringAConversionStopsTheConverter) {
    // The marker lies beside the cache directory and not in it, so it does not count among the
    // cache files checked at the end.
    const auto started = QDir(fakes_.CacheDirectory()).filePath(QStringLiteral("../converter-started"));
    // The marker is written after the partial output, so by then there is something to clean up.
    // With exec the sleep replaces the shell, and stopping the converter's process ends the sleep
    // itself.
    fakes_.SetConverterScript("for last; do :; done\nprintf RIFF > \"$last\"\ntouch '" + started.toUtf8() +
                              "'\nexec sleep 60\n");
    Choose(QStringLiteral("speech.mp3"));
    SettleUntil([&] { return QFileInfo::exists(started); });
    Dispose();
    // The fixture waits up to 30 s and the converter would sleep for 60, so this is reached in
    // time only if disposal really stops the process.
    SettleUntil([this] { return !page_->IsBusy(); });
    EXPECT_THAT(fakes_.CacheFiles(), IsEmpty());
    EXPECT_EQ(fakes_.engine->RunCount(), 0);
}

}  // namespace
}  // namespace quorvel::components::pages
