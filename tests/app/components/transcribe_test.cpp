// The workspace page in the test renderer, over fake services: its markup
// for each state, the unsaved-changes question, import, the run with its
// cancellation, recording and disposal.
#include "transcribe_fixture.h"

#include "app/components/import_copier.h"
#include "platform/ui/focused_change.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <thread>

namespace quorvel::components::pages {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The page is not shown in the set-up, so a test can replace the engine script or prepare other
// fakes before it calls Show().
class TranscribeTest : public TranscribeFixture {
protected:
    void SetUp() override {
        // A transcript of two segments unless a test says otherwise.
        fakes_.engine->script = [](test::FakeRecognition& run) {
            // Times are in hundredths of a second: 280 is 2.8 seconds. Both texts begin with a
            // space, as the words after a segment break need one; the shown transcript drops the
            // first of them.
            run.Emit({{" Hello world.", 0, 100}, {" This is a test.", 102, 280}});
            return 0;
        };
    }

    // Imports a file and waits for its transcript.
    void ImportTranscript() {
        // The page must already be shown. A failed ASSERT here only leaves this helper: a test
        // that calls it goes on with its next line, while a failure during SetUp() keeps the test
        // body from running.
        Choose(QStringLiteral("speech.mp3"));
        SettleUntilIdle();
        ASSERT_EQ(Status(), T(texts::TranscriptionDoneStatus));
    }
};

TEST_F(TranscribeTest, FirstRenderShowsAnEmptyWorkspaceAndWiresTheDropZoneOnce) {
    Show();
    EXPECT_FALSE(Shown(".transcript-toolbar"));
    EXPECT_FALSE(Shown(".player"));
    EXPECT_FALSE(Shown(".playback-notice"));
    EXPECT_FALSE(Shown(".busy-overlay"));
    EXPECT_FALSE(Shown(".import-progress"));
    EXPECT_FALSE(Shown(".dialog-backdrop"));
    EXPECT_TRUE(Shown(".empty-state"));
    EXPECT_EQ(Status(), T(texts::StatusPlaceholder));
    EXPECT_EQ(ui_.Find(QStringLiteral(".transcript-status")).Text(), T(texts::NoTranscriptText));
    EXPECT_EQ(ui_.Find(QStringLiteral("input.paragraphs-option")).Checked(), true);
    EXPECT_EQ(ui_.Find(QStringLiteral("input.timestamps-option")).Checked(), false);
    EXPECT_EQ(ui_.Find(QStringLiteral("input.prompt-input")).Value(), QString());
    const auto record = ui_.Find(QStringLiteral("button.record-button"));
    EXPECT_FALSE(record.Has(QStringLiteral("disabled")));
    EXPECT_TRUE(record.HasClass(QStringLiteral("idle")));
    EXPECT_EQ(record.Text(), T(texts::RecordButtonIdleLabel));
    // Checked first, so that the missing "disabled" class below is read from a class attribute
    // that was really rendered and not from an absent one.
    EXPECT_TRUE(ui_.Find(QStringLiteral("#workspace-drop-zone")).Has(QStringLiteral("class")));
    EXPECT_FALSE(ui_.Find(QStringLiteral("#workspace-drop-zone")).HasClass(QStringLiteral("disabled")));

    const auto wires = services_.Js.CallsTo(T(texts::WireDropZoneFunction));
    // Fatal on purpose: the next line reads the first call and needs it to exist.
    ASSERT_EQ(wires.size(), 1u);
    EXPECT_EQ(wires[0].Args, QJsonArray({T(texts::DropZoneElementId), T(texts::FileInputElementId)}));
    // Later renders never wire it again.
    ui_.Input(ui_.Find(QStringLiteral("input.prompt-input")), QStringLiteral("names"));
    EXPECT_EQ(Calls(texts::WireDropZoneFunction), 1u);
}

TEST_F(TranscribeTest, AnImportedFileIsConvertedTranscribedAndShownWithItsPlayer) {
    Show();
    ImportTranscript();
    EXPECT_EQ(ui_.Find(QStringLiteral(".transcript-text")).Text(), QStringLiteral("Hello world. This is a test."));
    EXPECT_EQ(ui_.Find(QStringLiteral(".transcript-status")).Text(), T(texts::UnsavedTranscriptText));
    EXPECT_TRUE(Shown(".transcript-toolbar"));
    EXPECT_TRUE(Shown(".player"));
    EXPECT_FALSE(Shown(".busy-overlay"));
    // The copy is gone; the converted file stays as the transcript's audio and is what the player loaded.
    const auto files = fakes_.CacheFiles();
    // One file left means that the imported copy was deleted and the converted file was not.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_THAT(files[0].toStdString(), StartsWith(texts::ConvertedFilePrefix));
    EXPECT_EQ(files[0].size(), 14 + 36 + 4);
    // The call is recorded as "load " and the full path, so the file name is looked for inside it.
    // That it is the last call also shows that an import does not start playback.
    EXPECT_THAT(fakes_.playback->calls.last().toStdString(), HasSubstr(files[0].toStdString()));
    // Picking the same file again must fire a change: the input was reset.
    EXPECT_EQ(Calls(texts::ResetFileInputFunction), 1u);
}

TEST_F(TranscribeTest, TheFormatOptionsReformatAndMarkTheTranscriptUnsaved) {
    Show();
    ImportTranscript();
    // Paragraphs are still on, so both segments form one paragraph with one time range, from the
    // first start (0) to the last end (280). The 2.8 seconds appear as 00:00:02: fractions are
    // cut, not rounded.
    ui_.ChangeChecked(ui_.Find(QStringLiteral("input.timestamps-option")), true);
    EXPECT_EQ(ui_.Find(QStringLiteral(".transcript-text")).Text(),
              QStringLiteral("[00:00:00 - 00:00:02] Hello world. This is a test."));
    // Without paragraphs each segment stands on its own line, so two segments must give a line
    // break.
    ui_.ChangeChecked(ui_.Find(QStringLiteral("input.paragraphs-option")), false);
    EXPECT_THAT(ui_.Find(QStringLiteral(".transcript-text")).Text().toStdString(), HasSubstr("\n"));
}

// A long transcript is shown in pieces that the style sheet can skip while
// out of sight; together they are the formatted text, in every format.
TEST_F(TranscribeTest, ALongTranscriptIsShownInPiecesThatMakeUpItsText) {
    // Each segment lasts 90 hundredths and the next starts 10 later: 0 to 90, 100 to 190 and so
    // on. The 400 sentences come to more than 16,000 characters, enough for several pieces in each
    // format tried below.
    fakes_.engine->script = [](test::FakeRecognition& run) {
        std::vector<EngineSegment> segments;
        for (int i = 0; i < 400; ++i)
            segments.push_back({" Segment " + std::to_string(i) + " says a few words, then ends.", i * 100, i * 100 + 90});
        run.Emit(segments);
        return 0;
    };
    Show();
    ImportTranscript();
    // More than one piece is required, since a single piece would equal the whole text without any
    // cutting. Comparing the joined text with the page's own catches a piece that is lost,
    // repeated or out of order.
    const auto expectPieces = [&](const char* format) {
        const auto pieces = ui_.FindAll(QStringLiteral(".transcript-piece"));
        EXPECT_GT(pieces.size(), 1u) << format;
        for (const auto& piece : pieces)
            EXPECT_TRUE(piece.Attribute("style").value_or(QString()).startsWith("--lines: ")) << format;
        EXPECT_EQ(ui_.Find(QStringLiteral(".transcript-text")).Text(), page_->TranscriptionText()) << format;
    };
    expectPieces("paragraphs");
    // The options change on the same page, so the pieces must be cut anew from the reformatted
    // text each time.
    ui_.ChangeChecked(ui_.Find(QStringLiteral("input.timestamps-option")), true);
    expectPieces("paragraphs and times");
    ui_.ChangeChecked(ui_.Find(QStringLiteral("input.paragraphs-option")), false);
    expectPieces("lines and times");
}

TEST_F(TranscribeTest, ATranscriptWithoutSegmentsCountsAsNoTranscript) {
    // The run succeeds but emits nothing. The status therefore reports a finished run, while the
    // rest of the page looks as it did before the import.
    fakes_.engine->script = [](test::FakeRecognition&) { return 0; };
    Show();
    Choose(QStringLiteral("silence.wav"));
    SettleUntilIdle();
    EXPECT_EQ(Status(), T(texts::TranscriptionDoneStatus));
    EXPECT_FALSE(Shown(".transcript-toolbar"));
    EXPECT_FALSE(Shown(".player"));
    EXPECT_TRUE(Shown(".empty-state"));
    EXPECT_EQ(ui_.Find(QStringLiteral(".transcript-status")).Text(), T(texts::NoTranscriptText));
    EXPECT_EQ(page_->TranscriptionText(), QString());
}

TEST_F(TranscribeTest, TranscriptTextWithMarkupIsShownAsText) {
    // The leading space is dropped like that of any first segment; every other character must come
    // through unchanged.
    const std::string hostile = " <script>alert('x')</script><b>bold</b> & \"quoted\"";
    fakes_.engine->script = [hostile](test::FakeRecognition& run) {
        run.Emit({{hostile, 0, 100}});
        return 0;
    };
    Show();
    ImportTranscript();
    EXPECT_EQ(ui_.Find(QStringLiteral(".transcript-text")).Text(),
              QStringLiteral("<script>alert('x')</script><b>bold</b> & \"quoted\""));
    // These selectors match elements by tag, so they would find something if the transcript had
    // been inserted as markup.
    EXPECT_FALSE(Shown("script"));
    EXPECT_FALSE(Shown("b"));
}

TEST_F(TranscribeTest, RecordingAloneDisablesNothing) {
    Show();
    ui_.Click(ui_.Find(QStringLiteral("button.record-button")));
    // The click only begins the start. Waiting for the recorder and then settling lets the page
    // render the recording state before it is examined.
    SettleUntil([this] { return fakes_.recorder->recording; });
    ui_.Settle();
    // The selector covers the whole page: while recording, no control at all may carry the
    // attribute, the record button included, because it is now the way to stop.
    EXPECT_EQ(ui_.FindAll(QStringLiteral("[disabled]")).size(), 0u);
    EXPECT_TRUE(ui_.Find(QStringLiteral(".status-line")).HasClass(QStringLiteral("recording")));
    EXPECT_TRUE(ui_.Find(QStringLiteral("button.record-button")).HasClass(QStringLiteral("recording")));
    EXPECT_EQ(ui_.Find(QStringLiteral("button.record-button")).Text(), T(texts::RecordButtonStopLabel));
}

// The unsaved-changes question.

class ConfirmationTest : public TranscribeTest {
protected:
    // A page with an unsaved transcript.
    void SetUp() override {
        // The order matters: the import runs the engine script that the base set-up installs, and
        // it needs a shown page. Afterwards the engine has run once, the cache holds one file and
        // the file input has been reset once; the tests below count from there.
        TranscribeTest::SetUp();
        Show();
        ImportTranscript();
    }
    bool DialogShown() const { return Shown(".dialog-backdrop"); }
    QString Question() const { return ui_.Find(QStringLiteral("#unsaved-message")).Text(); }
};

TEST_F(ConfirmationTest, WithoutUnsavedChangesNoQuestionIsAsked) {
    // The page with the unsaved transcript is replaced by a new one that has nothing to lose.
    Dispose();
    Show();
    Choose(QStringLiteral("first.wav"));
    EXPECT_FALSE(DialogShown());
    // Lets the import that began without a question finish before the test ends.
    SettleUntilIdle();
}

TEST_F(ConfirmationTest, DecliningAnImportKeepsTheTranscriptAndClearsTheFileInput) {
    // The import in the set-up has already reset the input, so the test compares with the count so
    // far and not with zero.
    const auto resets = Calls(texts::ResetFileInputFunction);
    Choose(QStringLiteral("next.wav"));
    ASSERT_TRUE(DialogShown());
    EXPECT_EQ(Question(), T(texts::UnsavedQuestionStart) + T(texts::ImportAction) + T(texts::UnsavedQuestionEnd));
    ui_.Click(ui_.Find(QStringLiteral("button.dialog-keep")));
    ui_.Settle();
    EXPECT_FALSE(DialogShown());
    EXPECT_EQ(Calls(texts::ResetFileInputFunction), resets + 1);
    EXPECT_EQ(ui_.Find(QStringLiteral(".transcript-text")).Text(), QStringLiteral("Hello world. This is a test."));
    // Still the one run of the set-up: the declined file never reached the engine.
    EXPECT_EQ(fakes_.engine->RunCount(), 1);
}

TEST_F(ConfirmationTest, AcceptingAnImportDiscardsTheOldTranscriptAndItsAudio) {
    const auto oldAudio = fakes_.CacheFiles();
    Choose(QStringLiteral("next.wav"));
    ui_.Click(ui_.Find(QStringLiteral("button.dialog-discard")));
    // Being idle is not enough to wait for, as that could hold before the accepted import has
    // begun. The second engine run shows that it really took place.
    SettleUntil([this] { return fakes_.engine->RunCount() == 2 && !page_->IsBusy(); });
    EXPECT_EQ(Status(), T(texts::TranscriptionDoneStatus));
    const auto files = fakes_.CacheFiles();
    ASSERT_EQ(files.size(), 1u);
    // With exactly one file left, a different name means both that the new audio was kept and that
    // the old one is gone.
    EXPECT_NE(files, oldAudio) << "the previous converted file was deleted";
}

TEST_F(ConfirmationTest, AFileOverTheLimitIsRefusedBeforeTheQuestion) {
    struct Case {
        const char* name;
        qint64 size;
        bool asked;
    };
    const Case cases[] = {
        {"ExactlyTheLimit", ImportCopier::MaxBytes, true},
        {"OneByteMore", ImportCopier::MaxBytes + 1, false},
    };
    // The cases share one page, so the first must leave the transcript unsaved or the second would
    // prove nothing about the order of the checks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto resets = Calls(texts::ResetFileInputFunction);
        // The size is given apart from the content, so eleven bytes can pass for a file at the
        // limit.
        Choose(QStringLiteral("huge.wav"), QByteArray("audio bytes"), c.size);
        ui_.Settle();
        EXPECT_EQ(DialogShown(), c.asked);
        // The limit is inclusive: a file of exactly MaxBytes gets the question, which is answered
        // with no here. One byte more gets an error status instead and no dialog.
        if (c.asked) {
            ui_.Click(ui_.Find(QStringLiteral("button.dialog-keep")));
            ui_.Settle();
        } else {
            EXPECT_THAT(Status().toStdString(), StartsWith(texts::TranscriptionErrorPrefix));
            EXPECT_THAT(Status().toStdString(), HasSubstr("1073741825"));
        }
        // Kept either way: the transcript, its unsaved state and its audio.
        EXPECT_EQ(Calls(texts::ResetFileInputFunction), resets + 1);
        EXPECT_EQ(ui_.Find(QStringLiteral(".transcript-text")).Text(), QStringLiteral("Hello world. This is a test."));
        EXPECT_TRUE(page_->HasWorkToLose());
        EXPECT_EQ(fakes_.CacheFiles().size(), 1u);
        EXPECT_EQ(fakes_.engine->RunCount(), 1);
    }
}

TEST_F(ConfirmationTest, EscapeAnswersNoAndOtherKeysLeaveTheDialogOpen) {
    ui_.Click(ui_.Find(QStringLiteral("button.clear-button")));
    ASSERT_TRUE(DialogShown());
    // The page behind a modal dialog takes no focus and no click.
    EXPECT_TRUE(ui_.Find(QStringLiteral("[data-page=workspace]")).Has(QStringLiteral("inert")));
    // Keys are compared exactly: neither "Enter" nor "escape" in lower case may close the dialog;
    // only "Escape" does.
    ui_.KeyDown(ui_.Find(QStringLiteral(".dialog-backdrop")), QStringLiteral("Enter"));
    ui_.KeyDown(ui_.Find(QStringLiteral(".dialog-backdrop")), QStringLiteral("escape"));
    EXPECT_TRUE(DialogShown());
    ui_.KeyDown(ui_.Find(QStringLiteral(".dialog-backdrop")), QStringLiteral("Escape"));
    EXPECT_FALSE(DialogShown());
    EXPECT_TRUE(Shown(".transcript-text"));
    // The page must become usable again with the answer, or it would stay out of reach after the
    // dialog has closed.
    EXPECT_FALSE(ui_.Find(QStringLiteral("[data-page=workspace]")).Has(QStringLiteral("inert")));
}

TEST_F(ConfirmationTest, ANewerQuestionAnswersTheOlderOneWithNo) {
    const auto resets = Calls(texts::ResetFileInputFunction);
    Choose(QStringLiteral("next.wav"));
    // The page is inert while the import's question is open, but the test renderer delivers the
    // click all the same, which is how a second question can arise.
    ui_.Click(ui_.Find(QStringLiteral("button.clear-button")));
    ui_.Settle();
    // The import heard no and cleared the file input; the dialog asks about clearing.
    EXPECT_EQ(Calls(texts::ResetFileInputFunction), resets + 1);
    ASSERT_TRUE(DialogShown());
    EXPECT_THAT(Question().toStdString(), HasSubstr(texts::ClearAction));
    ui_.Click(ui_.Find(QStringLiteral("button.dialog-discard")));
    ui_.Settle();
    EXPECT_TRUE(Shown(".empty-state"));
    EXPECT_EQ(Status(), T(texts::StatusPlaceholder));
    EXPECT_EQ(fakes_.CacheFiles(), QStringList()) << "the cleared transcript's audio is deleted";
    // Agreeing to clear answers only the newer question; the import that was turned down does not
    // resume.
    EXPECT_EQ(fakes_.engine->RunCount(), 1);
}

// Text typed into the focused segment box after a save is an edit by the
// time an action asks, as the box's change would have made it: the question
// comes, and keeping the transcript keeps the text in the box and in it.
TEST_F(ConfirmationTest, TextTypedIntoTheFocusedBoxIsAnEditWhenAnActionAsks) {
    struct Case {
        const char* name;
        const char* action;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"Import", texts::ImportAction, [this] { Choose(QStringLiteral("next.wav")); }},
        {"Record", texts::RecordAction, [this] { ui_.Click(ui_.Find(QStringLiteral("button.record-button"))); }},
        {"Clear", texts::ClearAction, [this] { ui_.Click(ui_.Find(QStringLiteral("button.clear-button"))); }},
    };
    // When the page asks the browser side to report the focused box, this effect delivers the
    // typed text as that box's change. It must be in place before the first action asks.
    services_.Js.SetEffect(T(platform::ReportFocusedChangeFunction), [this] { ui_.ReportTyped(); });
    ui_.Click(ui_.Find(QStringLiteral("button.editor-toggle")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round first saves the transcript, so nothing is unsaved and only the typing that
        // follows can bring up the question.
        ui_.Click(ui_.Find(QStringLiteral("button.save-button")));
        ui_.Click(ui_.Find(QStringLiteral("button[data-format=text]")));
        SettleUntil([this] { return !page_->HasWorkToLose() && !page_->IsBusy(); });
        const QString typed = QStringLiteral("Typed before ") + QString::fromLatin1(c.name);
        ui_.TypeAndStay(ui_.Find(QStringLiteral("textarea.segment-text")), typed);
        c.act();
        ui_.Settle();
        ASSERT_TRUE(DialogShown());
        EXPECT_EQ(Question(), T(texts::UnsavedQuestionStart) + T(c.action) + T(texts::UnsavedQuestionEnd));
        ui_.Click(ui_.Find(QStringLiteral("button.dialog-keep")));
        ui_.Settle();
        EXPECT_EQ(ui_.Find(QStringLiteral("textarea.segment-text")).Value(), typed);
        // The box is the first segment's, so its text opens the transcript and the second segment
        // follows it.
        EXPECT_TRUE(page_->TranscriptionText().startsWith(typed));
        EXPECT_TRUE(page_->HasWorkToLose());
    }
    // All three actions were declined, so there is no new engine run and no start of the recorder.
    EXPECT_EQ(fakes_.engine->RunCount(), 1);
    EXPECT_EQ(fakes_.recorder->starts, 0);
}

TEST_F(ConfirmationTest, DisposalAnswersAnOpenQuestionWithNo) {
    // Recording would replace the unsaved transcript, so the click waits for an answer before it
    // reaches the recorder.
    ui_.Click(ui_.Find(QStringLiteral("button.record-button")));
    ASSERT_TRUE(DialogShown());
    Dispose();
    // Lets the waiting click go on with its answer; a yes would now show as a start of the
    // recorder.
    ui_.Settle();
    EXPECT_EQ(fakes_.recorder->starts, 0);
    EXPECT_EQ(fakes_.playback->calls.last(), QStringLiteral("unload"));
}

}  // namespace
}  // namespace quorvel::components::pages
