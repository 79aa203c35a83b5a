// Copy and save on the workspace page.
#include "workspace_page.h"

#include "base/errors.h"
#include "core/transcription_formatter.h"
#include "support/event_loop.h"
#include "support/qt_printers.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <QRegularExpression>

#include <functional>

#include <gmock/gmock.h>

namespace quorvel::test {
namespace {

using components::pages::Transcribe;

// Times are in hundredths of a second: 150 is 1,500 ms. The texts hold an arrow and markup
// characters that mean something in subtitle files, plus a two-byte and a four-byte UTF-8
// character, so that escaping and encoding are both put to the test.
std::vector<EngineSegment> Segments() {
    return {{"Hello --> there & <you>.", 0, 150}, {"Caf\xc3\xa9 \xf0\x9f\x8e\x99 ok.", 160, 300}};
}

class ExportTest : public WorkspacePageTest {
protected:
    void OpenFormats() { ui.Click(Button("button.save-button")); }
    // The format button is looked up only after the menu has been opened, because it exists only
    // while the menu does.
    void SaveAs(const char* format) {
        OpenFormats();
        ui.Click(ui.Find(QStringLiteral("button[data-format=%1]").arg(QString::fromUtf8(format))));
    }
    bool SaveMenuOpen() const { return ui.TryFind("div.save-menu").has_value(); }
    QString SaveCaption() const { return ui.FindAll("button.save-button").at(0).Text(); }
    // Reads the state from the save button as the user would see it. It covers the save itself and
    // also the pause in which the caption says "Saved".
    bool Busy() const { return Button("button.save-button").Has("disabled"); }
};

TEST_F(ExportTest, SaveIsRefusedWithoutATranscriptOrWhileBusy) {
    page = std::make_shared<Transcribe>(services.Page());
    ui.Render(page);
    ui.Settle();
    // The method is called directly, past the button, to test the page's own check. No UI event is
    // involved, so StateHasChanged has to ask for the render that shows the new status.
    test::wait(page->SaveTranscriptionAsync(TranscriptionExportFormat::Text));
    page->StateHasChanged();
    ui.Settle();
    EXPECT_EQ(Status(), "There is no transcript to save right now.");
    EXPECT_TRUE(fakes.fileSaver->names.isEmpty());

    ShowTranscript(Segments());
    // Keeps the save pending, as an open file dialog would, until Release is called.
    fakes.fileSaver->hold = true;
    SaveAs("srt");
    EXPECT_TRUE(Busy());
    test::wait(page->SaveTranscriptionAsync(TranscriptionExportFormat::Vtt));
    page->StateHasChanged();
    ui.Settle();
    EXPECT_EQ(Status(), "There is no transcript to save right now.");
    // The one name comes from the first save; the refused second one never reached the file saver.
    EXPECT_EQ(fakes.fileSaver->names.size(), 1);
    EXPECT_FALSE(SaveMenuOpen());
    // Lets the pending save finish, so that it does not outlast the test.
    fakes.fileSaver->Release();
}

TEST_F(ExportTest, EscapeAClickElsewhereOrTheFocusLeavingClosesTheMenu) {
    // The actions find their elements when they run, not when the table is built, since the menu
    // is not open yet at this point.
    const struct {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"Escape", [&] { ui.KeyDown(ui.Find("div.save-menu"), QStringLiteral("Escape")); }},
        {"a click elsewhere", [&] { ui.Click(ui.Find("[data-page=workspace]")); }},
        {"the focus leaving", [&] { ui.Fire(ui.Find("div.save-menu"), TestRenderer::MakeEvent("focusout")); }},
    };
    ShowTranscript(Segments());
    for (const auto& c : cases) {
        OpenFormats();
        // A counter-check: without it, a menu that closed on just any key would pass the Escape
        // case.
        ui.KeyDown(ui.Find("div.save-menu"), QStringLiteral("ArrowDown"));
        ASSERT_TRUE(SaveMenuOpen()) << c.name << ": other keys leave it open";
        c.act();
        EXPECT_FALSE(SaveMenuOpen()) << c.name;
        // The attribute must be present with the value "false"; dropping it when the menu closes
        // would not do.
        EXPECT_EQ(ui.Find("button.save-button").Attribute("aria-expanded"), "false") << c.name;
    }
    EXPECT_TRUE(fakes.fileSaver->names.isEmpty());
}

// The web assets move the focus by these attributes: the save menu's items
// are reached with the arrow keys only, and a control that goes away names
// existing elements for the focus to go on to.
TEST_F(ExportTest, TheMenuItemsAreNoTabStopsAndControlsThatGoNameWhereTheFocusGoes) {
    ShowTranscript(Segments());
    // The menu has to be open for the whole test, as both its items and its own focus attribute
    // are looked up in the page.
    OpenFormats();
    const auto items = ui.FindAll(QStringLiteral("button[role=menuitem]"));
    ASSERT_EQ(items.size(), 3u);
    for (const auto& item : items) EXPECT_EQ(item.Attribute(QStringLiteral("tabindex")), QStringLiteral("-1"));
    const struct {
        const char* control;
        const char* next;
    } cases[] = {
        {"div.save-menu", "button.save-button"},
        {"button.clear-button", "input#workspace-file-input"},
    };
    for (const auto& c : cases) {
        // The attribute holds a selector. It is resolved in the current page and the element found
        // is compared with the expected one, so the selector may be worded differently as long as
        // it leads to the same place.
        const auto selector = ui.Find(QString::fromUtf8(c.control)).Attribute(QStringLiteral("data-focus-next"));
        ASSERT_TRUE(selector) << c.control;
        const auto found = ui.TryFind(*selector);
        ASSERT_TRUE(found) << c.control << " names " << selector->toStdString();
        EXPECT_EQ(found->Html(), ui.Find(QString::fromUtf8(c.next)).Html()) << c.control;
    }
}

TEST_F(ExportTest, SaveOutcomes) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        QString status;
        QString state;  // of the transcript afterwards
    };
    // A cancelled save is told apart from a failed one by the exception type, and an error with an
    // empty message gets a general text. In each case the transcript still counts as unsaved.
    const Case cases[] = {
        {"dismissed", std::make_exception_ptr(OperationCanceled()), "Saving was cancelled.", "Unsaved changes"},
        {"failed", std::make_exception_ptr(std::runtime_error("Disk full")), "Saving failed: Disk full",
         "Unsaved changes"},
        {"failed without a message", std::make_exception_ptr(std::runtime_error("")),
         "Saving failed: the file could not be written.", "Unsaved changes"},
    };
    ShowTranscript(Segments());
    for (const auto& c : cases) {
        fakes.fileSaver->result = platform::FileSaverResult{QString(), c.error};
        SaveAs("text");
        EXPECT_EQ(Status(), c.status) << c.name;
        EXPECT_EQ(TranscriptState(), c.state) << c.name;
        // Only a successful save has the caption pause; after an error the button can be used
        // again at once.
        EXPECT_EQ(SaveCaption(), "Save") << c.name << ": idle at once";
        EXPECT_FALSE(Busy()) << c.name;
    }

    // The status names the path that the file saver returns, not the name the page suggested to
    // it.
    fakes.fileSaver->result = platform::FileSaverResult{QStringLiteral("/home/me/talk.srt"), nullptr};
    QElapsedTimer clock;
    // Started before the save, so the time measured includes the whole caption pause; the check
    // below is a lower bound only.
    clock.start();
    SaveAs("srt");
    EXPECT_EQ(Status(), "SubRip saved to /home/me/talk.srt");
    EXPECT_EQ(TranscriptState(), "Saved");
    EXPECT_EQ(SaveCaption(), "Saved");
    EXPECT_TRUE(Busy()) << "for the caption's pause";
    ui.SettleUntil([&] { return !Busy(); });
    // Qt's timers may fire up to 5 % early.
    EXPECT_GE(clock.elapsed(), 1800);
    EXPECT_EQ(SaveCaption(), "Save");
    // The end of the pause resets the caption but must leave the status message in place.
    EXPECT_EQ(Status(), "SubRip saved to /home/me/talk.srt");
}

TEST_F(ExportTest, AFormatOutsideTheMenuIsASaveError) {
    ShowTranscript(Segments());
    // The menu cannot produce this value, so it is cast and passed directly. It must end in a
    // status message that names the 7, with no exception reaching the caller and nothing handed to
    // the file saver.
    test::wait(page->SaveTranscriptionAsync(static_cast<TranscriptionExportFormat>(7)));
    page->StateHasChanged();
    ui.Settle();
    EXPECT_THAT(Status().toStdString(), ::testing::StartsWith("The transcript could not be saved: "));
    EXPECT_THAT(Status().toStdString(), ::testing::HasSubstr("7"));
    EXPECT_EQ(SaveCaption(), "Save");
    EXPECT_TRUE(fakes.fileSaver->names.isEmpty());
}

// The user's locale must not reach the file name.
class SavedFileTest : public ExportTest {
protected:
    // In this locale dates may be written with Arabic-Indic digits. The pattern's \d matches ASCII
    // digits only, so a file name built with the default locale would not match.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt)); }
    void TearDown() override {
        ExportTest::TearDown();
        QLocale::setDefault(QLocale::c());
    }
};

TEST_F(SavedFileTest, SavesTheExportedTextAsUtf8WithoutAByteOrderMarkUnderASafeName) {
    ShowTranscript(Segments());
    struct Case {
        const char* item;
        TranscriptionExportFormat format;
    };
    for (const auto& c : {Case{"text", TranscriptionExportFormat::Text}, Case{"srt", TranscriptionExportFormat::Srt},
                          Case{"vtt", TranscriptionExportFormat::Vtt}}) {
        const auto before = QDateTime::currentDateTime();
        SaveAs(c.item);
        // The save button stays disabled during the caption pause, so the next format can be saved
        // only once it is over.
        ui.SettleUntil([&] { return !Busy(); });
        const auto after = QDateTime::currentDateTime();

        const auto bytes = fakes.fileSaver->contents.back();
        EXPECT_FALSE(bytes.startsWith("\xef\xbb\xbf")) << c.item;
        // The expected text is built from the segments with their times in milliseconds, 150
        // becoming 1,500, so the conversion of the engine's times is checked along with the
        // content.
        EXPECT_EQ(bytes, TranscriptionFormatter::FormatExport(
                             std::make_shared<const TranscriptionDocument>(std::vector<TranscriptionSegment>{
                                 TranscriptionSegment("Hello --> there & <you>.", TimeSpan::Zero(), TimeSpan::FromMilliseconds(1500)),
                                 TranscriptionSegment(QString::fromUtf8("Caf\xc3\xa9 \xf0\x9f\x8e\x99 ok."),
                                                      TimeSpan::FromMilliseconds(1600), TimeSpan::FromMilliseconds(3000))}),
                             c.format, true, false)
                             .toUtf8())
            << c.item;
        // Bytes that are not valid UTF-8 would decode to replacement characters and come back
        // different.
        EXPECT_EQ(QString::fromUtf8(bytes).toUtf8(), bytes) << "decodes exactly";

        const auto name = fakes.fileSaver->names.back();
        // \A and \z tie the pattern to the whole name, without even a trailing line break. The
        // first group is the time stamp and the second the extension.
        static const QRegularExpression pattern(
            QStringLiteral(R"(\Atranscription-(\d{4}-\d{2}-\d{2}-\d{6})\.(txt|srt|vtt)\z)"));
        const auto match = pattern.match(name);
        ASSERT_TRUE(match.hasMatch()) << name;
        // The extension equals the menu item's name except for "text", which is saved as txt.
        // Comparing through std::string compares the characters, not the pointers.
        EXPECT_EQ(match.captured(2), c.item == std::string("text") ? "txt" : c.item);
        const auto stamp = QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd-HHmmss"));
        // The stamp has whole seconds only, so the milliseconds are taken off the lower bound. A
        // save begun at 10:00:05.700 is stamped 10:00:05 and would otherwise seem to lie before
        // its own start.
        EXPECT_GE(stamp, before.addMSecs(-before.time().msec()));
        EXPECT_LE(stamp, after);
    }
}

TEST_F(ExportTest, AnEditWhileTheDialogIsOpenStaysUnsaved) {
    ShowTranscript(Segments());
    ui.Click(Button("button.editor-toggle"));
    fakes.fileSaver->hold = true;
    SaveAs("text");
    // The edit lands after the save took its text but before it ends, so the file lacks it. The
    // success that follows must not mark the transcript as saved.
    ui.Change(TextAreas().at(0), "Changed while saving.");
    fakes.fileSaver->Release();
    ui.SettleUntil([&] { return SaveCaption() == "Saved"; });
    EXPECT_EQ(TranscriptState(), "Unsaved changes");
    // Waits out the caption pause, as the next save needs an enabled button.
    ui.SettleUntil([&] { return !Busy(); });

    SaveAs("text");
    EXPECT_EQ(TranscriptState(), "Saved");
    // The text is the same as before, so the state must come from the act of editing and not from
    // a comparison with what was saved.
    ui.Change(TextAreas().at(0), "Changed while saving.");
    EXPECT_EQ(TranscriptState(), "Unsaved changes") << "an edit to the same text still counts";
}

TEST_F(ExportTest, CopiesTheShownTextWithACaptionPauseButNotWhileBusy) {
    ShowTranscript(Segments());
    // Turns the timestamps on first, so that the copy is seen to follow the text as shown and not
    // a fixed form.
    ui.ChangeChecked(Button("input.timestamps-option"), true);
    ui.Click(Button("button.copy-button"));
    ASSERT_EQ(fakes.clipboard->texts.size(), 1);
    EXPECT_EQ(fakes.clipboard->texts.at(0), FormattedText());
    EXPECT_EQ(ui.Find("button.copy-button").Text(), "Copied");
    // The copy button has a caption pause of its own, but unlike a save it must leave the save
    // button enabled.
    EXPECT_FALSE(Busy()) << "a copy is not busy";
    ui.SettleUntil([&] { return ui.Find("button.copy-button").Text() == "Copy"; });

    fakes.fileSaver->hold = true;
    SaveAs("text");
    // Called directly to reach the page's own check while the save is pending; the count stays at
    // the one earlier copy.
    test::wait(page->CopyToClipboard());
    EXPECT_EQ(fakes.clipboard->texts.size(), 1) << "refused while saving";
    fakes.fileSaver->Release();
}

}  // namespace
}  // namespace quorvel::test
