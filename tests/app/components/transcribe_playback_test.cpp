// The segment editor and synchronised playback of the workspace page.
#include "workspace_page.h"

#include "app/components/workspace_log.h"
#include "support/qt_printers.h"
#include "support/warning_recorder.h"

#include <QElapsedTimer>

#include <gmock/gmock.h>

namespace quorvel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TimeSpan Ms(std::int64_t milliseconds) {
    return TimeSpan::FromMilliseconds(milliseconds);
}

// 0: 0-2 s; 1: 2-4 s, starting where 0 ends; a gap to 5 s; 2: 5-8 s with 3:
// 6-7 s inside it; 4: 9-9 s, empty; 5: 10-9.5 s, ending before it starts.
std::vector<EngineSegment> BoundarySegments() {
    // Start and end are in hundredths of a second, so 200 is 2 s and 950 is 9.5 s. The tests
    // address these segments by index, and one compares their joined text, so inserting or
    // reordering an entry changes what they expect.
    return {{"zero", 0, 200}, {"one", 200, 400}, {"two", 500, 800},
            {"three", 600, 700}, {"four", 900, 900}, {"five", 1000, 950}};
}

// The tests act on the page through its own controls and move the fake player directly where no
// user is involved. They then compare highlighted rows, the accumulated scroll requests, labels
// and the fake's call list. Both toggles below depend on the current state, so a test has to keep
// track of whether the editor is open and the audio playing.
class EditorTest : public WorkspacePageTest {
protected:
    // The length has to be in place before a transcript is shown. Tests that need another length
    // set it again ahead of their ShowTranscript call.
    void SetUp() override { fakes.playback->duration = Ms(12'000); }

    // Clicks a toggle: called a second time it closes the editor, which several tests use on
    // purpose.
    void OpenEditor() { ui.Click(Button("button.editor-toggle")); }
    // Starts or pauses, depending on what the player is doing at that moment.
    void TogglePlay() { ui.Click(Button("button.play-button")); }
    void Seek(const QString& value) { ui.Input(Button("input.player-slider"), value); }
    int Seeks() const { return static_cast<int>(fakes.playback->calls.count("seek")); }
};

// A segment covers its start but not its end: at 2 s only segment 1 is lit, although segment 0
// ends there. By the same rule an empty or reversed segment is never under the play head.
TEST_F(EditorTest, HighlightsEverySegmentUnderThePlayHeadAndFollowsTheFirst) {
    ShowTranscript(BoundarySegments());
    OpenEditor();
    TogglePlay();
    struct Case {
        const char* seconds;
        std::vector<int> highlighted;
        QStringList scrolled;  // all scroll requests so far
    };
    // The cases build on one another, because the scroll list is never cleared. A request is added
    // only when the first highlighted row changes: 1.999 adds nothing to row 0, while 6.9 asks for
    // row 2 again because nothing was highlighted at 9 and 9.7.
    const Case cases[] = {
        {"0", {0}, {"segment-row-0"}},
        {"1.999", {0}, {"segment-row-0"}},
        {"2", {1}, {"segment-row-0", "segment-row-1"}},              // end equals the next start
        {"4.5", {}, {"segment-row-0", "segment-row-1"}},             // a gap: nothing
        {"6.5", {2, 3}, {"segment-row-0", "segment-row-1", "segment-row-2"}},  // overlap: first one
        {"9", {}, {"segment-row-0", "segment-row-1", "segment-row-2"}},        // empty segment
        {"9.7", {}, {"segment-row-0", "segment-row-1", "segment-row-2"}},      // end before start
        {"6.9", {2, 3}, {"segment-row-0", "segment-row-1", "segment-row-2", "segment-row-2"}},
    };
    for (const auto& c : cases) {
        // The audio keeps playing throughout the loop. Paused, no row would be highlighted at any
        // position.
        Seek(c.seconds);
        EXPECT_EQ(HighlightedRows(), c.highlighted) << c.seconds;
        EXPECT_EQ(ScrolledRows(), c.scrolled) << c.seconds;
    }
}

TEST_F(EditorTest, FollowsThePlayHeadOnlyWhileTheEditorIsOpenAndTheAudioPlays) {
    ShowTranscript(BoundarySegments());
    // 2.5 s lies in segment 1 (2-4 s), and the position stays there for the whole test, so each
    // later scroll request comes from opening or playing and not from movement.
    Seek("2.5");
    OpenEditor();
    EXPECT_THAT(HighlightedRows(), IsEmpty()) << "paused";
    EXPECT_THAT(ScrolledRows(), IsEmpty()) << "opening while paused";

    OpenEditor();  // closed
    TogglePlay();
    EXPECT_THAT(ScrolledRows(), IsEmpty()) << "playing with the editor closed";
    OpenEditor();
    EXPECT_EQ(HighlightedRows(), std::vector<int>{1});
    EXPECT_THAT(ScrolledRows(), ElementsAre("segment-row-1")) << "opening while playing";

    TogglePlay();  // pause
    // Pausing also forgets which row was followed. That is why resuming at the same 2.5 s requests
    // row 1 a second time.
    EXPECT_THAT(HighlightedRows(), IsEmpty());
    TogglePlay();
    EXPECT_THAT(ScrolledRows(), ElementsAre("segment-row-1", "segment-row-1")) << "resumed after a pause";

    OpenEditor();  // closed: the next change is scrolled to once it opens again
    OpenEditor();
    // Three requests for the same row: one for opening while playing, one for resuming, one for
    // reopening.
    EXPECT_THAT(ScrolledRows(), ElementsAre("segment-row-1", "segment-row-1", "segment-row-1"));
}

TEST_F(EditorTest, PlayStartsOverOnlyWithin50MsOfTheEnd) {
    struct Case {
        TimeSpan duration;
        const char* stored;
        QStringList calls;
        QString position;
    };
    // The 50 ms limit is inclusive: 11.95 s of 12 s leaves exactly 50 ms and starts over with a
    // seek, 11.949 s leaves 51 ms and just plays on. A length of zero never causes the seek,
    // although position 0 is then also the end. Labels drop the fraction, so 11.949 s reads 0:11.
    const Case cases[] = {
        {Ms(12'000), "11.95", {"seek", "play"}, "0:00"},
        {Ms(12'000), "12", {"seek", "play"}, "0:00"},
        {Ms(12'000), "11.949", {"play"}, "0:11"},
        {TimeSpan::Zero(), "0", {"play"}, "0:00"},
    };
    for (const auto& c : cases) {
        fakes.playback->duration = c.duration;
        ShowTranscript(BoundarySegments());
        Seek(c.stored);
        // Drops what loading and the seek above recorded, so that only the calls of the play click
        // are compared.
        fakes.playback->calls.clear();
        TogglePlay();
        EXPECT_EQ(fakes.playback->calls, c.calls) << c.stored;
        EXPECT_EQ(PositionLabel(), c.position) << c.stored;
        EXPECT_TRUE(fakes.playback->IsPlaying());
        // Pauses again, because the next case needs its own toggle to mean play.
        TogglePlay();
    }
}

TEST_F(EditorTest, SliderValuesSeekWithinTheAudioOrAreIgnored) {
    fakes.playback->duration = Ms(12'500);
    ShowTranscript(BoundarySegments());
    EXPECT_EQ(Button("input.player-slider").Attribute("max"), "12.5");
    struct Case {
        std::optional<QString> value;
        std::optional<TimeSpan> target;  // none: ignored
    };
    // Surrounding blanks, a plus sign and exponents are accepted, and numbers outside the audio
    // are clamped: -4 becomes 0 and 99 becomes 12.5 s. A decimal comma, values that are not
    // finite, 1e400 (too large for a double), empty text and an event without a value cause no
    // seek.
    const Case cases[] = {
        {" 3.5 ", Ms(3'500)},
        {"1e0", Ms(1'000)},
        {"+0.25E1", Ms(2'500)},
        {"-4", TimeSpan::Zero()},
        {"99", Ms(12'500)},
        {"1,5", std::nullopt},
        {"NaN", std::nullopt},
        {"Infinity", std::nullopt},
        {"1e400", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    // 7 s differs from every target in the table, so a seek that failed to move the player would
    // show.
    Seek("7");
    for (const auto& c : cases) {
        const int seeks = Seeks();
        const auto before = fakes.playback->Position();
        auto event = TestRenderer::MakeEvent("input");
        event.Value = c.value;
        ui.Fire(Button("input.player-slider"), event);
        // For an ignored value the player has to stay where it was, at 7 s.
        const auto expected = c.target.value_or(before);
        EXPECT_EQ(Seeks(), seeks + (c.target ? 1 : 0)) << c.value.value_or("(none)");
        EXPECT_EQ(fakes.playback->Position(), expected) << c.value.value_or("(none)");
        // The slider shows the player's real position, also after a rejected or clamped entry. The
        // shortest form that reads back as the same double gives 7 or 12.5 without trailing
        // digits.
        EXPECT_EQ(Button("input.player-slider").Value(),
                  QString::number(expected.TotalSeconds(), 'g', QLocale::FloatingPointShortest));
        EXPECT_FALSE(fakes.playback->IsPlaying()) << "seeking keeps the player paused";
        Seek("7");
    }
}

TEST_F(EditorTest, ShowsPlayerTimesInShortAndLongForms) {
    // One hour, the length at which the short form gains an hours field.
    fakes.playback->duration = TimeSpan(TimeSpan::TicksPerHour);
    ShowTranscript({{"late", 9'000'000, 9'018'000}});  // 25 h to 25 h 3 min
    const auto times = ui.FindAll("span.player-time");
    EXPECT_EQ(times.at(0).Text(), "0:00");
    EXPECT_EQ(times.at(1).Text(), "1:00:00");
    Seek("3599.9");
    // Cut, not rounded: 3599.9 s stays at 59:59 and does not become 1:00:00.
    EXPECT_EQ(PositionLabel(), "59:59");
    OpenEditor();
    // Hours run on past a day: 9,000,000 hundredths are 90,000 s, shown as 25 hours.
    EXPECT_EQ(TimeButtons().at(0).Text(), "25:00:00 - 25:03:00");
}

TEST_F(EditorTest, ATimeButtonSeeksAndPlaysWithoutPausingAPlayingPlayer) {
    ShowTranscript(BoundarySegments());
    OpenEditor();
    ui.Click(TimeButtons().at(2));
    // Only the last two calls count here, since showing the transcript leaves earlier entries in
    // the list.
    EXPECT_EQ(fakes.playback->calls.mid(fakes.playback->calls.size() - 2), QStringList({"seek", "play"}));
    EXPECT_EQ(fakes.playback->Position(), Ms(5'000));
    EXPECT_EQ(HighlightedRows(), std::vector<int>{2});

    fakes.playback->calls.clear();
    ui.Click(TimeButtons().at(1));
    // The player is already running, so the button only seeks; a pause or a second play would show
    // up in this list.
    EXPECT_EQ(fakes.playback->calls, QStringList({"seek"}));
    EXPECT_EQ(HighlightedRows(), std::vector<int>{1});
    EXPECT_THAT(ScrolledRows(), ElementsAre("segment-row-2", "segment-row-1"));
}

TEST_F(EditorTest, ThePositionLoopFollowsThePlayerAndEndsWithIt) {
    ShowTranscript(BoundarySegments());
    OpenEditor();
    TogglePlay();
    // Moves the fake player without any event to the page, so the label can change only through
    // the page's own position loop. Hence the wait instead of a direct check.
    fakes.playback->PlayTo(Ms(2'500), true);
    ui.SettleUntil([&] { return PositionLabel() == "0:02"; });
    EXPECT_EQ(HighlightedRows(), std::vector<int>{1});

    // The audio reaches its end: one last update, then the loop is gone.
    fakes.playback->PlayTo(Ms(12'000), false);
    ui.SettleUntil([&] { return PositionLabel() == "0:12"; });
    EXPECT_THAT(HighlightedRows(), IsEmpty());
    EXPECT_EQ(Button("button.play-button").Attribute("title"), "Play");
    // With the patch count noted, any later rendering is noticed, even one that leaves the label
    // unchanged.
    const auto patches = ui.Patches().size();
    // The fake plays again behind the page's back. A loop that was still alive would pick up 3 s
    // during the 600 ms of real time waited below.
    fakes.playback->PlayTo(Ms(3'000), true);
    QElapsedTimer clock;
    clock.start();
    ui.SettleUntil([&] { return clock.elapsed() > 600; });
    EXPECT_EQ(PositionLabel(), "0:12") << "no tick after the loop ended";
    EXPECT_EQ(ui.Patches().size(), patches);
}

TEST_F(EditorTest, EditsReplaceTheDocumentAndMarkItUnsaved) {
    ShowTranscript(BoundarySegments());
    OpenEditor();
    ui.Change(TextAreas().at(1), "  One, edited.  ");
    EXPECT_EQ(TranscriptState(), "Unsaved changes");
    // Six segments have indices 0 to 5, so 6 and -1 are the nearest invalid ones. Both are ignored
    // without an error.
    page->UpdateSegmentText(6, "out of range");
    page->UpdateSegmentText(-1, "out of range");
    // A change event that carries no value empties the text, which is why "zero" is absent from
    // the joined result.
    ui.ChangeWithoutValue(TextAreas().at(0));
    OpenEditor();
    // The edit is trimmed and the emptied segment leaves no extra space. The blank line falls in
    // the two seconds between "three" (ends at 7 s) and "four" (starts at 9 s); the gaps of one
    // second give only a space.
    EXPECT_EQ(FormattedText(), "One, edited. two three\n\nfour five");
    EXPECT_TRUE(ui.Errors().isEmpty()) << ui.Errors().join("\n").toStdString();
}

TEST_F(EditorTest, RowsOfANewTranscriptShowItsOwnTimes) {
    ShowTranscript(BoundarySegments());
    OpenEditor();
    EXPECT_EQ(TimeButtons().at(1).Text(), "00:00:02 - 00:00:04");
    ReplaceTranscript({{"later", 6'100, 6'350}, {"after", 6'400, 7'000}});
    // The new transcript closed the editor, so this toggle opens it again.
    OpenEditor();
    ASSERT_EQ(TimeButtons().size(), 2u);
    // 6,100 hundredths are 61 s, and the end at 63.5 s is cut to 00:01:03.
    EXPECT_EQ(TimeButtons().at(0).Text(), "00:01:01 - 00:01:03");
    EXPECT_EQ(TimeButtons().at(1).Text(), "00:01:04 - 00:01:10");
    EXPECT_EQ(ui.Find("#segment-row-1").Tag(), "div");
    // Row ids count from 0 but spoken labels from 1, so row 1 is "Segment 2".
    EXPECT_EQ(TextAreas().at(1).Attribute("aria-label"), "Segment 2");
}

// The style sheet skips blocks of rows out of sight and sizes each text box
// from its row's copy of the text.
TEST_F(EditorTest, RowsComeInBlocksThatNameTheirRowCountAndCarryTheirText) {
    // A block holds at most 50 rows and the last one takes the remainder: 51 segments give 50 and
    // 1, 120 give 50, 50 and 20.
    const struct {
        int segments;
        std::vector<QString> blocks;
    } cases[] = {{1, {"--rows: 1"}}, {50, {"--rows: 50"}}, {51, {"--rows: 50", "--rows: 1"}},
                 {120, {"--rows: 50", "--rows: 50", "--rows: 20"}}};
    ShowTranscript(BoundarySegments());
    for (const auto& c : cases) {
        std::vector<EngineSegment> segments;
        for (int i = 0; i < c.segments; ++i) segments.push_back({"text " + std::to_string(i), i * 100, i * 100 + 90});
        ReplaceTranscript(segments);
        OpenEditor();
        const auto blocks = ui.FindAll(QStringLiteral("div.segment-block"));
        std::vector<QString> styles;
        int rows = 0;
        for (const auto& block : blocks) {
            styles.push_back(block.Attribute("style").value_or(QString()));
            // Every row of the block is inside it, in order.
            const auto html = block.Html();
            // Index of the block's first row, being the number of rows in the blocks before it.
            // With 120 segments the second block has first = 50 and raises rows to 100, so it must
            // contain rows 50 and 99.
            const auto first = rows;
            rows += static_cast<int>(html.count(QStringLiteral("class=\"segment-row\"")));
            EXPECT_TRUE(html.contains(QStringLiteral("id=\"segment-row-%1\"").arg(first))) << c.segments;
            EXPECT_TRUE(html.contains(QStringLiteral("id=\"segment-row-%1\"").arg(rows - 1))) << c.segments;
        }
        EXPECT_EQ(styles, c.blocks) << c.segments << " segments";
        EXPECT_EQ(rows, c.segments);
        EXPECT_EQ(ui.Find(QStringLiteral("#segment-row-%1").arg(c.segments - 1)).Attribute("data-text"),
                  QStringLiteral("text %1").arg(c.segments - 1));
    }
    // The editor is still open on the 120 rows of the last case. Angle brackets, a quote and a
    // line break must survive the attribute's escaping, and the row's copy must follow the edit.
    ui.Change(TextAreas().at(1), "edited <b>\n\"text\"");
    EXPECT_EQ(ui.Find("#segment-row-1").Attribute("data-text"), "edited <b>\n\"text\"");
}

// The shown text scrolls in its own box, which a keyboard user reaches with
// Tab; with the editor open its rows are the stops instead.
TEST_F(EditorTest, TheShownTextIsALabelledTabStopAndTheEditorsRowsReplaceIt) {
    // Reads the three attributes afresh on each call; "none" stands for an attribute that is
    // absent, not for an empty one.
    const auto stop = [&] {
        const auto content = ui.Find(QStringLiteral(".transcript-content"));
        return QStringList{content.Attribute("tabindex").value_or("none"), content.Attribute("role").value_or("none"),
                           content.Attribute("aria-label").value_or("none")};
    };
    const QStringList textStop{"0", "region", "Transcript text"};
    ShowTranscript(BoundarySegments());
    EXPECT_EQ(stop(), textStop);
    OpenEditor();
    EXPECT_EQ(stop(), (QStringList{"none", "none", "none"}));
    OpenEditor();
    EXPECT_EQ(stop(), textStop);
}

TEST_F(EditorTest, AFailedLoadShowsTheNoticeUntilALoadWorks) {
    fakes.playback->loadError = "no such file";
    ShowTranscript(BoundarySegments());
    EXPECT_EQ(ui.Find("div.playback-notice[role=status]").Text(), "The audio cannot be played: no such file");
    EXPECT_FALSE(ui.TryFind("div.player").has_value());

    fakes.playback->loadError.reset();
    // Another transcript makes the page load audio again, and a load that works removes the notice
    // and not just its text.
    ReplaceTranscript(BoundarySegments());
    EXPECT_FALSE(ui.TryFind("div.playback-notice").has_value());
}

TEST_F(EditorTest, EveryFailedPlayerStepShowsInTheNoticeAndTheLog) {
    ShowTranscript(BoundarySegments());
    OpenEditor();
    WarningRecorder log(components::pages::WorkspaceLog());
    auto clickSegment = [this] { ui.Click(TimeButtons().at(1)); };
    struct Case {
        const char* failing;  // the player call that fails
        bool playing;         // whether the audio plays before the step
        std::function<void()> step;
        QString notice;
    };
    // The wording follows the control and not the failing call: a refused play reads differently
    // from the play button and from a segment's time button. The last case gets past its seek and
    // fails at the play that follows.
    const Case cases[] = {
        {"play", false, [this] { TogglePlay(); }, "The audio cannot be played: refused play"},
        {"pause", true, [this] { TogglePlay(); }, "The audio cannot be paused: refused pause"},
        {"seek", true, [this] { Seek("3"); }, "The play position cannot be moved: refused seek"},
        {"seek", false, clickSegment, "The segment cannot be played: refused seek"},
        {"play", false, clickSegment, "The segment cannot be played: refused play"},
    };
    for (const auto& c : cases) {
        const std::string at = std::string(c.failing) + (c.playing ? " while playing" : " while paused");
        // The failures go first, because the seek and toggle below have to succeed: they bring the
        // player into the state the case needs and clear the notice of the previous case.
        fakes.playback->failures.clear();
        Seek("1");
        if (fakes.playback->IsPlaying() != c.playing) TogglePlay();
        ASSERT_FALSE(ui.TryFind("div.playback-notice").has_value()) << at << ": a success clears the notice";
        // Taken before the failing step, since a refused call must leave the button as it was:
        // still "Pause" after a refused pause, still "Play" after a refused play.
        const auto title = Button("button.play-button").Attribute("title");
        fakes.playback->failures[c.failing] = QStringLiteral("refused ") + c.failing;
        log.Clear();

        c.step();
        EXPECT_EQ(ui.Find("div.playback-notice[role=status]").Text(), c.notice) << at;
        EXPECT_TRUE(ui.TryFind("div.player").has_value()) << at << ": the player stays";
        EXPECT_EQ(Button("button.play-button").Attribute("title"), title) << at;
        // Exactly one warning, with the same sentence as the notice.
        EXPECT_THAT(log.Warnings(), ElementsAre(c.notice)) << at;
        EXPECT_TRUE(ui.Errors().isEmpty()) << at << ": " << ui.Errors().join("\n").toStdString();
    }
}

TEST_F(EditorTest, PlayingThatStopsBeforeTheEndSaysWhyAndKeepsWhereItStopped) {
    ShowTranscript(BoundarySegments());
    WarningRecorder log(components::pages::WorkspaceLog());
    TogglePlay();
    const QString cause = QStringLiteral("The connection to the sound server was lost.");
    // No click follows, so the page has to learn of the stop from its position loop.
    fakes.playback->FailAt(Ms(3'400), cause);
    ui.SettleUntil([this] { return ui.TryFind("div.playback-notice").has_value(); });
    EXPECT_EQ(ui.Find("div.playback-notice[role=status]").Text(), "Playback stopped: " + cause);
    EXPECT_THAT(log.Warnings(), ElementsAre("Playback stopped: " + cause));
    EXPECT_EQ(PositionLabel(), "0:03");
    EXPECT_EQ(Button("button.play-button").Attribute("title"), "Play");

    // Play goes on from there, and the notice goes.
    TogglePlay();
    EXPECT_FALSE(ui.TryFind("div.playback-notice").has_value());
    EXPECT_EQ(Button("button.play-button").Attribute("title"), "Pause");
    // 3.4 s is far from the end at 12 s, so Play resumes there and does not start over.
    EXPECT_EQ(PositionLabel(), "0:03");
}

// The player stopped, and Play fails, before the position loop noticed: the
// page shows the player as it is.
TEST_F(EditorTest, APlayThatFailsAfterThePlayerStoppedShowsItStopped) {
    ShowTranscript(BoundarySegments());
    TogglePlay();
    fakes.playback->FailAt(Ms(5'200), QStringLiteral("The connection to the sound server was lost."));
    fakes.playback->failures["play"] = QStringLiteral("Playback did not start. The sound server cannot be reached.");
    // Nothing has settled since the player stopped, so the button was last drawn for playing
    // audio. The click still leads to a play, because the player's own state decides, and the
    // notice names the play's failure and not the lost connection.
    TogglePlay();
    EXPECT_EQ(ui.Find("div.playback-notice[role=status]").Text(),
              "The audio cannot be played: Playback did not start. The sound server cannot be reached.");
    EXPECT_EQ(Button("button.play-button").Attribute("title"), "Play");
    // The label catches up with the 5.2 s where the player stopped, although the play failed.
    EXPECT_EQ(PositionLabel(), "0:05");
}

}  // namespace
}  // namespace quorvel::test
