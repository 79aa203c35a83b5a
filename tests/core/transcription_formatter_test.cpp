/*
 * Checks the plain text, SubRip and WebVTT that TranscriptionFormatter makes from a transcript,
 * mostly by comparing whole output strings. Small builders turn texts and millisecond times into
 * documents, and tables of cases then vary one rule at a time: white space, paragraph breaks, line
 * wrapping, escaping and timestamps. Paragraph rules are checked through segment counts read back
 * from the text output, and one SubRip result is also passed through ffmpeg. The last tests cover
 * the choice of format and the errors for bad arguments.
 */
#include "core/transcription_formatter.h"

#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <limits>
#include <stdexcept>

namespace quorvel {
namespace {

using ::testing::HasSubstr;
using Formatter = TranscriptionFormatter;

TimeSpan Ms(std::int64_t milliseconds) {
    return TimeSpan::FromMilliseconds(milliseconds);
}

TranscriptionDocumentPtr Document(std::vector<TranscriptionSegment> segments) {
    return std::make_shared<const TranscriptionDocument>(std::move(segments));
}

// The default times matter to the wrapping and escaping tests, which spell out the resulting cue
// line, 00:00:00,000 --> 00:00:01,000, in their expected strings.
TranscriptionDocumentPtr OneSegment(const QString& text, TimeSpan start = Ms(0), TimeSpan end = Ms(1000)) {
    return Document({TranscriptionSegment(text, start, end)});
}

// The four short segments of the reference transcript, with a blank one
// between the third and the fourth.
TranscriptionDocumentPtr ReferenceTranscript() {
    // The blank segment must be dropped before pauses are measured. Without it the gap before
    // "Goodbye." is 7000 - 5200 = 1800 ms, enough for a new paragraph; if it counted, the gaps
    // would be 100 ms and 1000 ms and neither would break.
    return Document({
        TranscriptionSegment("Hello there.", Ms(0), Ms(2000)),
        TranscriptionSegment(" How  are\tyou? ", Ms(2500), Ms(3800)),
        TranscriptionSegment("Fine, thanks.", Ms(3900), Ms(5200)),
        TranscriptionSegment(" \n ", Ms(5300), Ms(6000)),
        TranscriptionSegment("Goodbye.", Ms(7000), Ms(8100)),
    });
}

TEST(TranscriptionFormatterTest, FormatsTheReferenceTranscriptInEveryMode) {
    const auto document = ReferenceTranscript();
    EXPECT_EQ(Formatter::FormatText(document, false, false), "Hello there. How are you? Fine, thanks. Goodbye.");
    // Text timestamps drop the fraction and do not round: the end at 3800 ms prints as 00:00:03.
    EXPECT_EQ(Formatter::FormatText(document, false, true),
              "[00:00:00 - 00:00:02] Hello there.\n"
              "[00:00:02 - 00:00:03] How are you?\n"
              "[00:00:03 - 00:00:05] Fine, thanks.\n"
              "[00:00:07 - 00:00:08] Goodbye.");
    EXPECT_EQ(Formatter::FormatText(document, true, false), "Hello there. How are you? Fine, thanks.\n\nGoodbye.");
    // A paragraph's range runs from the start of its first segment to the end of its last, here 0
    // ms to 5200 ms.
    EXPECT_EQ(Formatter::FormatText(document, true, true),
              "[00:00:00 - 00:00:05] Hello there. How are you? Fine, thanks.\n\n"
              "[00:00:07 - 00:00:08] Goodbye.");
    // Cue numbers count what is written, not the segments of the document, so "Goodbye.", the
    // fifth segment, is cue 4.
    EXPECT_EQ(Formatter::FormatSrt(document),
              "1\n00:00:00,000 --> 00:00:02,000\nHello there.\n\n"
              "2\n00:00:02,500 --> 00:00:03,800\nHow are you?\n\n"
              "3\n00:00:03,900 --> 00:00:05,200\nFine, thanks.\n\n"
              "4\n00:00:07,000 --> 00:00:08,100\nGoodbye.\n\n");
    EXPECT_EQ(Formatter::FormatVtt(document),
              "WEBVTT\n\n"
              "00:00:00.000 --> 00:00:02.000\nHello there.\n\n"
              "00:00:02.500 --> 00:00:03.800\nHow are you?\n\n"
              "00:00:03.900 --> 00:00:05.200\nFine, thanks.\n\n"
              "00:00:07.000 --> 00:00:08.100\nGoodbye.\n\n");
}

TEST(TranscriptionFormatterTest, GivesAZeroLengthSegmentAShortCueOnlyInSubtitles) {
    const auto document = OneSegment("Now.", Ms(4000), Ms(4000));
    EXPECT_EQ(Formatter::FormatText(document, false, true), "[00:00:04 - 00:00:04] Now.");
    // A cue that does not end after it starts is given 10 ms, so 4000 to 4000 becomes 4000 to
    // 4010. The text output above keeps the times it was given.
    EXPECT_EQ(Formatter::FormatSrt(document), "1\n00:00:04,000 --> 00:00:04,010\nNow.\n\n");
    // An end before the start is treated the same way: the new end is counted from the start, and
    // the 3000 is ignored.
    EXPECT_EQ(Formatter::FormatVtt(OneSegment("Back.", Ms(4000), Ms(3000))),
              "WEBVTT\n\n00:00:04.000 --> 00:00:04.010\nBack.\n\n");
}

TEST(TranscriptionFormatterTest, EmptyTranscriptsGiveEmptyTextAndABareHeader) {
    // A document without segments and one whose segments are all blank must give the same output;
    // the blank one includes an ideographic space, which ASCII-only trimming would leave behind.
    for (const auto& document : {Document({}), Document({TranscriptionSegment(" \t\r\n\u3000", Ms(0), Ms(1)),
                                                         TranscriptionSegment("", Ms(1), Ms(2))})}) {
        for (const bool paragraphs : {false, true})
            for (const bool timestamps : {false, true})
                EXPECT_EQ(Formatter::FormatText(document, paragraphs, timestamps), "") << paragraphs << timestamps;
        EXPECT_EQ(Formatter::FormatSrt(document), "");
        EXPECT_EQ(Formatter::FormatVtt(document), "WEBVTT\n\n");
    }
}

TEST(TranscriptionFormatterTest, CollapsesUnicodeWhiteSpace) {
    struct Case {
        QString text;
        QString expected;
    };
    // Runs of white space become one space and the ends are trimmed. The second case covers
    // characters beyond the ASCII space and tab: no-break space, ideographic space, line
    // separator, next line and vertical tab. The emoji case checks that surrogate pairs come
    // through whole.
    const Case cases[] = {
        {" \t a\n\n b  c\r\n", "a b c"},
        {QString::fromUtf16(u"one\u00A0two\u3000three\u2028four\u0085five\u000Bsix"), "one two three four five six"},
        // Zero-width space and the Mongolian vowel separator are not white space.
        {QString::fromUtf16(u"a\u200Bb \u180E"), QString::fromUtf16(u"a\u200Bb \u180E")},
        {QString::fromUtf16(u"\U0001F600  \U0001F600"), QString::fromUtf16(u"\U0001F600 \U0001F600")},
    };
    for (const auto& c : cases) EXPECT_EQ(Formatter::FormatText(OneSegment(c.text), false, false), c.expected) << c.text;
}

// Paragraph sizes (segments per paragraph) of a transcript, read back from
// the output: each test text is a single word.
std::vector<int> ParagraphSizes(const TranscriptionDocumentPtr& document) {
    // Works only while each text is one word without spaces, since n segments joined by single
    // spaces hold n - 1 of them. An empty output would still count as one paragraph of size 1,
    // because split returns the empty string as its one part.
    std::vector<int> sizes;
    for (const auto& paragraph : Formatter::FormatText(document, true, false).split("\n\n"))
        sizes.push_back(static_cast<int>(paragraph.count(u' ')) + 1);
    return sizes;
}

// The length includes the ending: Word(30, u".") is 29 letters and a full stop. The length cases
// rely on this to land exactly on a limit.
QString Word(int length, QStringView ending = u"") {
    return QString(length - ending.size(), u'w').append(ending);
}

struct Timed {
    QString text;
    std::int64_t startMs;
    std::int64_t endMs;
};

TranscriptionDocumentPtr Timeline(const std::vector<Timed>& segments) {
    std::vector<TranscriptionSegment> out;
    for (const auto& s : segments) out.emplace_back(s.text, Ms(s.startMs), Ms(s.endMs));
    return Document(std::move(out));
}

TEST(TranscriptionFormatterTest, BreaksParagraphsOnPausesLengthAndSentenceEnds) {
    struct Case {
        const char* name;
        std::vector<Timed> segments;
        std::vector<int> sizes;
    };
    // Lengths include the joining space, so 300 + 1 + 19 = 320 reaches the limit at which a
    // sentence end breaks, and 325 + 1 + 324 = 650 the one at which any text does. The limits are
    // tested on what the paragraph already holds, before the next segment joins; that is why a
    // 700-character segment can still follow "short". The length cases leave no pause between
    // segments, so only length and the ending can decide.
    const Case cases[] = {
        {"a pause of exactly 1.5 s", {{"a", 0, 1000}, {"b", 2500, 3000}}, {1, 1}},
        {"a pause just under 1.5 s", {{"a", 0, 1000}, {"b", 2499, 3000}}, {2}},
        {"overlapping segments", {{"a", 0, 5000}, {"b", 1000, 2000}, {"c", 2000, 3000}}, {3}},
        {"the gap is measured from the previous end, even a backward one", {{"a", 5000, 0}, {"b", 1500, 2000}}, {1, 1}},
        {"330 characters, sentence ended",
         {{Word(300), 0, 1}, {Word(30, u"."), 1, 2}, {"next", 2, 3}}, {2, 1}},
        {"330 characters, no sentence end", {{Word(300), 0, 1}, {Word(30, u","), 1, 2}, {"next", 2, 3}}, {3}},
        {"below 320 a full stop does not break", {{Word(300, u"."), 0, 1}, {Word(18, u"."), 1, 2}, {"x", 2, 3}}, {3}},
        {"exactly 320 with a full stop breaks", {{Word(300), 0, 1}, {Word(19, u"."), 1, 2}, {"x", 2, 3}}, {2, 1}},
        {"closing quotes and brackets after the stop",
         {{Word(300), 0, 1}, {Word(30, u"?\u201D)"), 1, 2}, {"next", 2, 3}}, {2, 1}},
        {"ending in a colon", {{Word(300), 0, 1}, {Word(30, u":"), 1, 2}, {"next", 2, 3}}, {3}},
        {"only closing characters", {{Word(300), 0, 1}, {Word(30, u"\")]'\u2019"), 1, 2}, {"next", 2, 3}}, {3}},
        {"running length of 649 takes more", {{Word(325), 0, 1}, {Word(323), 1, 2}, {"x", 2, 3}}, {3}},
        {"running length of 650 takes no more", {{Word(325), 0, 1}, {Word(324), 1, 2}, {"x", 2, 3}}, {2, 1}},
        {"a long segment still joins a short paragraph", {{"short", 0, 1}, {Word(700), 1, 2}, {"x", 2, 3}}, {2, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParagraphSizes(Timeline(c.segments)), c.sizes) << c.name;
}

TEST(TranscriptionFormatterTest, ComparesPausesAtTheEndsOfTheTimeRange) {
    const auto min = TimeSpan(std::numeric_limits<std::int64_t>::min());
    const auto max = TimeSpan(std::numeric_limits<std::int64_t>::max());
    // The gap here, max - min, does not fit in 64 bits. Wrapped, it would be -1 tick and join the
    // two segments, and the checked subtraction of TimeSpan would throw; the comparison has to
    // avoid both.
    EXPECT_EQ(ParagraphSizes(Document({TranscriptionSegment("a", Ms(0), min), TranscriptionSegment("b", max, max)})),
              (std::vector<int>{1, 1}));
    // The reverse case: the second segment starts far before the previous end, which is an overlap
    // and no pause, so the two stay together.
    EXPECT_EQ(ParagraphSizes(Document({TranscriptionSegment("a", Ms(0), max), TranscriptionSegment("b", min, max)})),
              (std::vector<int>{2}));
}

QString Repeat(const QString& word, int count) {
    QStringList words;
    for (int i = 0; i < count; ++i) words << word;
    return words.join(u' ');
}

TEST(TranscriptionFormatterTest, WrapsSubtitleLinesAt44Characters) {
    const QString emoji = QString::fromUtf16(u"\U0001F600");
    struct Case {
        const char* name;
        QString text;
        QString lines;
    };
    // Copies of a word are joined by single spaces, so seven of "abcde" take 7 * 5 + 6 = 41
    // characters and an eighth would make 47. Nine of "abcd" take exactly 44. A word longer than a
    // line is not cut but gets a line to itself. An emoji counts as two units: fourteen take 28 +
    // 13 = 41, so " ab" still fits and " abc" does not.
    const Case cases[] = {
        {"twelve five-letter words", Repeat("abcde", 12), Repeat("abcde", 7) + "\n" + Repeat("abcde", 5)},
        {"exactly 44", Repeat("abcd", 9), Repeat("abcd", 9)},
        {"one over 44", Repeat("abcd", 9) + " z", Repeat("abcd", 9) + "\nz"},
        {"a long word alone", "a b " + Word(50) + " c d", "a b\n" + Word(50) + "\nc d"},
        {"two long words", Word(45) + " " + Word(46), Word(45) + "\n" + Word(46)},
        {"UTF-16 code units", Repeat(emoji, 14) + " ab", Repeat(emoji, 14) + " ab"},
        {"UTF-16 code units, one over", Repeat(emoji, 14) + " abc", Repeat(emoji, 14) + "\nabc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Formatter::FormatSrt(OneSegment(c.text)), "1\n00:00:00,000 --> 00:00:01,000\n" + c.lines + "\n\n")
            << c.name;
        EXPECT_EQ(Formatter::FormatVtt(OneSegment(c.text)), "WEBVTT\n\n00:00:00.000 --> 00:00:01.000\n" + c.lines + "\n\n")
            << c.name;
    }
}

TEST(TranscriptionFormatterTest, EscapesWebVttTextAfterWrapping) {
    struct Case {
        QString text;
        QString vtt;
    };
    // Entities already in the text are escaped again, so that a viewer shows them as they were
    // written. The ampersands of the text must be replaced before, or together with, the angle
    // brackets; done afterwards, the new &lt; would turn into &amp;lt;.
    const Case cases[] = {
        {"Tom & Jerry <3 >", "Tom &amp; Jerry &lt;3 &gt;"},
        {"&amp; &lt;b&gt;", "&amp;amp; &amp;lt;b&amp;gt;"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        // 44 characters before escaping: one line, though longer after.
        {Repeat("a<b>", 9), Repeat("a&lt;b&gt;", 9)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Formatter::FormatVtt(OneSegment(c.text)), "WEBVTT\n\n00:00:00.000 --> 00:00:01.000\n" + c.vtt + "\n\n")
            << c.text;
        // The same text goes into SubRip unescaped.
        EXPECT_EQ(Formatter::FormatSrt(OneSegment(c.text)), "1\n00:00:00,000 --> 00:00:01,000\n" + c.text + "\n\n")
            << c.text;
    }
}

TEST(TranscriptionFormatterTest, KeepsTheCueArrowOutOfSubRipText) {
    // U+2060, the word joiner, has no width, so the text looks the same while the character
    // sequence --> no longer occurs in it.
    const QString joined = QString::fromUtf16(u"--\u2060>");
    struct Case {
        QString text;
        QString srt;
    };
    // The joiner goes between the last two hyphens and the bracket, so "--->" keeps its first
    // hyphen in front, and adjacent arrows are each split. The case with 40 letters is 40 + 1 + 3
    // = 44 characters as written; counting the joiner would make it 45 and wrap it.
    const Case cases[] = {
        {"a --> b", "a " + joined + " b"},
        {"--->", "-" + joined},
        {"-->-->", joined + joined},
        {"-> - -> <--", "-> - -> <--"},
        // Wrapped as written: the joiner does not count towards the line width.
        {Word(40) + " -->", Word(40) + " " + joined},
        {Repeat("abcd", 9) + " 00:00:05,000 --> 00:00:09,000 x",
         Repeat("abcd", 9) + "\n00:00:05,000 " + joined + " 00:00:09,000 x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Formatter::FormatSrt(OneSegment(c.text)), "1\n00:00:00,000 --> 00:00:01,000\n" + c.srt + "\n\n")
            << c.text;
    }
}

// Read back by ffmpeg, a timing line written as text would start a cue of
// its own and swallow the next real one.
TEST(TranscriptionFormatterTest, SubRipWithArrowsInTheTextReadsBackCueForCue) {
    // The eight words take 39 characters, so the first time no longer fits and wrapping puts it at
    // the start of the second line, just where a reader looks for a timing line.
    const auto document = Document({
        TranscriptionSegment(Repeat("word", 8) + " 00:00:05,000 --> 00:00:09,000 spoken", Ms(0), Ms(2000)),
        TranscriptionSegment("Next --> cue.", Ms(3000), Ms(4000)),
    });
    const auto srt = Formatter::FormatSrt(document);
    QTemporaryDir folder;
    const auto path = QDir(folder.path()).filePath("arrows.srt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(srt.toUtf8());
    // Closing writes out what QFile still buffers; ffmpeg opens the file by its path and could
    // otherwise find it incomplete.
    file.close();

    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-f", "srt", "-"});
    // This also fails when ffmpeg cannot be started, so the test needs it on the path.
    ASSERT_TRUE(ffmpeg.waitForFinished(60'000)) << ffmpeg.errorString();
    EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    // ffmpeg ends the inner lines of a cue with CR LF.
    EXPECT_EQ(QString::fromUtf8(ffmpeg.readAllStandardOutput()).remove(u'\r'), srt);
}

TEST(TranscriptionFormatterTest, WritesTimestampsWithFullHoursAndNegativesAsZero) {
    const auto max = TimeSpan(std::numeric_limits<std::int64_t>::max());
    struct Case {
        TimeSpan start, end;
        QString textRange, srtTimes;
    };
    // Negative times print as zero, but the shortest cue is added first: -5 ms to -5 ms becomes -5
    // + 10 = 5 ms at the end. From -1500 to -1 the end already follows the start, so nothing is
    // added and both print as zero. 19'999'999 ticks is one tick short of two seconds and must
    // print 1,999.
    const Case cases[] = {
        {Ms((25 * 3600 + 61) * 1000 + 5), Ms(100LL * 3600 * 1000), "[25:01:01 - 100:00:00]",
         "25:01:01,005 --> 100:00:00,000"},
        {Ms(-1500), Ms(-1), "[00:00:00 - 00:00:00]", "00:00:00,000 --> 00:00:00,000"},
        {TimeSpan(19'999'999), TimeSpan(59'999'999), "[00:00:01 - 00:00:05]", "00:00:01,999 --> 00:00:05,999"},
        {Ms(-5), Ms(-5), "[00:00:00 - 00:00:00]", "00:00:00,000 --> 00:00:00,005"},
        // The shortest cue saturates at the end of the range instead of wrapping.
        {max, max, "[256204778:48:05 - 256204778:48:05]", "256204778:48:05,477 --> 256204778:48:05,477"},
    };
    for (const auto& c : cases) {
        const auto document = OneSegment("x", c.start, c.end);
        EXPECT_EQ(Formatter::FormatText(document, false, true), c.textRange + " x");
        EXPECT_EQ(Formatter::FormatSrt(document), "1\n" + c.srtTimes + "\nx\n\n");
    }
}

TEST(TranscriptionFormatterTest, ExportDispatchesOnTheFormat) {
    const auto document = ReferenceTranscript();
    for (const bool paragraphs : {false, true}) {
        for (const bool timestamps : {false, true}) {
            // The paragraph and timestamp switches affect only the text format; SubRip and WebVTT
            // must come out the same for all four combinations.
            EXPECT_EQ(Formatter::FormatExport(document, TranscriptionExportFormat::Text, paragraphs, timestamps),
                      Formatter::FormatText(document, paragraphs, timestamps));
            EXPECT_EQ(Formatter::FormatExport(document, TranscriptionExportFormat::Srt, paragraphs, timestamps),
                      Formatter::FormatSrt(document));
            EXPECT_EQ(Formatter::FormatExport(document, TranscriptionExportFormat::Vtt, paragraphs, timestamps),
                      Formatter::FormatVtt(document));
        }
    }
    struct Case {
        TranscriptionExportFormat format;
        QString extension, name;
    };
    for (const auto& c : {Case{TranscriptionExportFormat::Text, ".txt", "Text"},
                          Case{TranscriptionExportFormat::Srt, ".srt", "SubRip"},
                          Case{TranscriptionExportFormat::Vtt, ".vtt", "WebVTT"}}) {
        EXPECT_EQ(Formatter::GetFileExtension(c.format), c.extension);
        EXPECT_EQ(Formatter::GetDisplayName(c.format), c.name);
    }
}

TEST(TranscriptionFormatterTest, RefusesAMissingDocumentAndFormatsOutsideTheEnumeration) {
    const TranscriptionDocumentPtr missing;
    EXPECT_THROW(Formatter::FormatText(missing, true, false), std::invalid_argument);
    EXPECT_THROW(Formatter::FormatSrt(missing), std::invalid_argument);
    EXPECT_THROW(Formatter::FormatVtt(missing), std::invalid_argument);
    for (const auto format : {TranscriptionExportFormat::Text, TranscriptionExportFormat::Srt,
                              TranscriptionExportFormat::Vtt})
        EXPECT_THROW(Formatter::FormatExport(missing, format, false, false), std::invalid_argument);

    for (const int value : {3, -1, 1000}) {
        const auto format = static_cast<TranscriptionExportFormat>(value);
        // Returning without an exception has to be reported explicitly, or the case would pass
        // unnoticed. An exception of another type, such as the std::invalid_argument for a missing
        // document, is not caught here and fails the test.
        const auto expectOutOfRange = [&](const auto& call) {
            try {
                call();
                ADD_FAILURE() << value << " was accepted";
            } catch (const std::out_of_range& error) {
                EXPECT_THAT(error.what(), HasSubstr("format"));
                EXPECT_THAT(error.what(), HasSubstr(std::to_string(value)));
            }
        };
        // The format is checked before the (missing) document.
        expectOutOfRange([&] { Formatter::FormatExport(missing, format, true, true); });
        expectOutOfRange([&] { Formatter::GetFileExtension(format); });
        expectOutOfRange([&] { Formatter::GetDisplayName(format); });
    }
}

}  // namespace
}  // namespace quorvel
