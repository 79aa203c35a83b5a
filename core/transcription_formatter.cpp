/*
 * Turns a transcript into plain text, SRT or WebVTT. Each format starts from
 * GetNormalizedSegments, which rejects a null document and drops segments that hold only white
 * space, so the later steps can rely on non-empty, trimmed text with single spaces. Plain text is
 * written segment by segment or grouped by BuildParagraphs; the subtitle formats write the cue
 * times, then wrap and escape the text. The writing helpers append to the caller's string, so one
 * buffer collects the output.
 */
#include "core/transcription_formatter.h"

#include <QStringTokenizer>

#include <stdexcept>
#include <string>
#include <utility>

namespace quorvel {

namespace {

void RequireDocument(const TranscriptionDocumentPtr& document) {
    if (!document) throw std::invalid_argument("document must not be null");
}

// Reports the number, since a value outside the enumeration has no name to show.
[[noreturn]] void ThrowFormatOutOfRange(TranscriptionExportFormat format) {
    throw std::out_of_range("format is out of the range of valid values; actual value was " +
                            std::to_string(static_cast<std::int32_t>(format)));
}

bool IsClosingCharacter(QChar c) {
    switch (c.unicode()) {
    case u'"':
    case u'\'':
    case u')':
    case u']':
    case u'\u2019':
    case u'\u201D': return true;
    default: return false;
    }
}

// Worst-case guess at the output size, so the buffer grows once or twice.
qsizetype TextLength(const std::vector<TranscriptionSegment>& segments) {
    qsizetype length = 0;
    for (const auto& segment : segments) length += segment.Text().size();
    return length;
}

}  // namespace

TranscriptionFormatter::TranscriptionParagraph::TranscriptionParagraph(std::vector<TranscriptionSegment> segments)
    : segments_(std::move(segments)) {}

QString TranscriptionFormatter::FormatText(const TranscriptionDocumentPtr& document, bool paragraphs,
                                           bool includeTimestamps) {
    const auto segments = GetNormalizedSegments(document);
    QString out;
    if (segments.empty()) return out;
    out.reserve(TextLength(segments) + static_cast<qsizetype>(segments.size()) * 32);
    if (paragraphs) {
        const auto built = BuildParagraphs(segments);
        for (std::size_t i = 0; i < built.size(); ++i) {
            // Breaks are written before each paragraph but the first, so the text does not end in
            // an empty line.
            if (i > 0) out.append(TextLineBreak).append(TextLineBreak);
            FormatParagraph(out, built[i], includeTimestamps);
        }
    } else {
        for (std::size_t i = 0; i < segments.size(); ++i) {
            // Without timestamps the segments run together as one line of text; with them each
            // segment gets a line of its own.
            if (i > 0) out.append(includeTimestamps ? TextLineBreak : WordSeparator);
            if (includeTimestamps) FormatTimestampedSegment(out, segments[i]);
            else out.append(segments[i].Text());
        }
    }
    return out;
}

QString TranscriptionFormatter::FormatSrt(const TranscriptionDocumentPtr& document) {
    const auto segments = GetNormalizedSegments(document);
    QString out;
    out.reserve(TextLength(segments) + static_cast<qsizetype>(segments.size()) * 48);
    // Wrapped first, then escaped, as in WebVTT.
    QString wrapped;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        // Numbers count the segments left after normalization, so they run from 1 without gaps:
        // with three segments and a blank second one, the cues are 1 and 2.
        AppendDigits(out, static_cast<std::int64_t>(i + 1), DigitFormat{1});
        out.append(SrtLineBreak);
        AppendCueTimes(out, segments[i], u',');
        out.append(SrtLineBreak);
        // Empties the string but keeps its memory for the next cue, where clear() would release
        // it.
        wrapped.resize(0);
        WrapSubtitleText(wrapped, segments[i].Text(), SrtLineBreak);
        EscapeSrtText(out, wrapped);
        out.append(SrtCueEnd);
    }
    return out;
}

QString TranscriptionFormatter::FormatVtt(const TranscriptionDocumentPtr& document) {
    const auto segments = GetNormalizedSegments(document);
    QString out;
    out.reserve(VttHeader.size() + TextLength(segments) + static_cast<qsizetype>(segments.size()) * 48);
    // Written even when no segment is left, so an empty transcript gives just the header here but
    // an empty string in SRT.
    out.append(VttHeader);
    // Wrapped first, then escaped: the line width counts unescaped text.
    QString wrapped;
    for (const auto& segment : segments) {
        AppendCueTimes(out, segment, u'.');
        out.append(u'\n');
        wrapped.resize(0);
        WrapSubtitleText(wrapped, segment.Text(), VttLineBreak);
        EscapeVttText(out, wrapped);
        out.append(VttCueEnd);
    }
    return out;
}

QString TranscriptionFormatter::FormatExport(const TranscriptionDocumentPtr& document,
                                             TranscriptionExportFormat format, bool paragraphs,
                                             bool includeTimestamps) {
    // Without a default case, a compiler that warns about switches can point out a format added
    // later but not handled. A number cast to the enumeration that matches no case falls through
    // to the throw.
    switch (format) {
    case TranscriptionExportFormat::Text: return FormatText(document, paragraphs, includeTimestamps);
    case TranscriptionExportFormat::Srt: return FormatSrt(document);
    case TranscriptionExportFormat::Vtt: return FormatVtt(document);
    }
    ThrowFormatOutOfRange(format);
}

QString TranscriptionFormatter::GetFileExtension(TranscriptionExportFormat format) {
    switch (format) {
    case TranscriptionExportFormat::Text: return QStringLiteral(".txt");
    case TranscriptionExportFormat::Srt: return QStringLiteral(".srt");
    case TranscriptionExportFormat::Vtt: return QStringLiteral(".vtt");
    }
    ThrowFormatOutOfRange(format);
}

QString TranscriptionFormatter::GetDisplayName(TranscriptionExportFormat format) {
    switch (format) {
    case TranscriptionExportFormat::Text: return QStringLiteral("Text");
    case TranscriptionExportFormat::Srt: return QStringLiteral("SubRip");
    case TranscriptionExportFormat::Vtt: return QStringLiteral("WebVTT");
    }
    ThrowFormatOutOfRange(format);
}

std::vector<TranscriptionSegment> TranscriptionFormatter::GetNormalizedSegments(
    const TranscriptionDocumentPtr& document) {
    RequireDocument(document);
    std::vector<TranscriptionSegment> normalized;
    normalized.reserve(document->Segments().size());
    for (const auto& segment : document->Segments()) {
        auto text = NormalizeText(segment.Text());
        if (!text.isEmpty()) normalized.push_back(segment.WithText(std::move(text)));
    }
    return normalized;
}

QString TranscriptionFormatter::NormalizeText(const QString& text) {
    // QChar::isSpace is exactly Unicode's White_Space property. Most texts
    // come trimmed with single spaces already; they are returned as they are.
    const QChar* chars = text.constData();
    const qsizetype size = text.size();
    // Checks both ends here and the inside below, where white space passes only as a plain space
    // after a non-space character. A tab or a second space in a row therefore leads to the
    // rebuild, and so does an empty text, which comes out empty.
    bool normalized = size > 0 && !chars[0].isSpace() && !chars[size - 1].isSpace();
    for (qsizetype i = 1; normalized && i < size; ++i)
        normalized = !chars[i].isSpace() || (chars[i] == u' ' && !chars[i - 1].isSpace());
    if (normalized) return text;

    QString out;
    out.reserve(size);
    for (qsizetype i = 0; i < size;) {
        while (i < size && chars[i].isSpace()) ++i;
        const qsizetype word = i;
        while (i < size && !chars[i].isSpace()) ++i;
        // Reached when only white space was left, so trailing space adds neither a separator nor
        // an empty word.
        if (i == word) break;
        if (!out.isEmpty()) out.append(WordSeparator);
        out.append(QStringView(chars + word, i - word));
    }
    return out;
}

std::vector<TranscriptionFormatter::TranscriptionParagraph> TranscriptionFormatter::BuildParagraphs(
    const std::vector<TranscriptionSegment>& segments) {
    std::vector<TranscriptionParagraph> paragraphs;
    std::vector<TranscriptionSegment> current;
    qsizetype runningLength = 0;
    for (const auto& segment : segments) {
        // Asked before the segment is added, so the decision rests on the paragraph so far. A
        // paragraph can thus exceed the length limit by its last segment.
        if (!current.empty() && ShouldStartNewParagraph(current, runningLength, segment)) {
            paragraphs.emplace_back(std::move(current));
            // A moved-from vector has no promised content, so it is cleared before it is filled
            // again.
            current.clear();
            runningLength = 0;
        }
        // The 1 stands for the separator between segments: texts of 2 and 3 characters make a
        // running length of 6.
        runningLength += segment.Text().size() + (current.empty() ? 0 : 1);
        current.push_back(segment);
    }
    if (!current.empty()) paragraphs.emplace_back(std::move(current));
    return paragraphs;
}

bool TranscriptionFormatter::ShouldStartNewParagraph(const std::vector<TranscriptionSegment>& paragraph,
                                                     qsizetype runningLength, const TranscriptionSegment& next) {
    const auto& last = paragraph.back();
    // Saturating, so times far apart compare instead of overflowing.
    const auto pause = next.Start().SaturatingSubtract(last.End());
    // The rules run from strongest to weakest. A long enough pause splits at any length, and
    // reaching the length limit splits even in the middle of a sentence. Below SentenceBreakLength
    // nothing else splits; from there up to the limit, the end of a sentence does.
    if (pause >= ParagraphGap) return true;
    if (runningLength >= ParagraphLengthLimit) return true;
    if (runningLength < SentenceBreakLength) return false;
    return EndsWithSentencePunctuation(last.Text());
}

bool TranscriptionFormatter::EndsWithSentencePunctuation(const QString& text) {
    // Walks back over closing quotes and brackets to the character that decides. A text ending in
    // a full stop, a quote and a bracket counts as a finished sentence, one ending in a comma and
    // a quote does not. A text made only of closing characters gives false.
    for (auto i = text.size() - 1; i >= 0; --i) {
        const QChar c = text[i];
        if (IsClosingCharacter(c)) continue;
        return c == u'.' || c == u'?' || c == u'!';
    }
    return false;
}

void TranscriptionFormatter::FormatParagraph(QString& out, const TranscriptionParagraph& paragraph,
                                             bool includeTimestamps) {
    if (includeTimestamps) {
        FormatTextRange(out, paragraph.Start(), paragraph.End());
        out.append(WordSeparator);
    }
    bool first = true;
    for (const auto& segment : paragraph.Segments()) {
        if (!first) out.append(WordSeparator);
        out.append(segment.Text());
        first = false;
    }
}

void TranscriptionFormatter::FormatTimestampedSegment(QString& out, const TranscriptionSegment& segment) {
    FormatTextRange(out, segment.Start(), segment.End());
    out.append(WordSeparator).append(segment.Text());
}

void TranscriptionFormatter::FormatTextRange(QString& out, TimeSpan start, TimeSpan end) {
    out.append(TimeRangePrefix);
    FormatTextTimestamp(out, start);
    out.append(TimeRangeSeparator);
    FormatTextTimestamp(out, end);
    out.append(TimeRangeSuffix);
}

void TranscriptionFormatter::FormatTextTimestamp(QString& out, TimeSpan time) {
    AppendTimeFields(out, ClampToZero(time));
}

void TranscriptionFormatter::FormatSubtitleTimestamp(QString& out, TimeSpan time, QChar separator) {
    // Milliseconds() keeps the sign of the span, and AppendDigits needs a non-negative value. At
    // -1.5 seconds the component would be -500, which the unsigned conversion would turn into a
    // huge number; clamped, every field is zero.
    const auto clamped = ClampToZero(time);
    AppendTimeFields(out, clamped);
    out.append(separator);
    AppendDigits(out, clamped.Milliseconds(), MillisecondFieldFormat);
}

TimeSpan TranscriptionFormatter::GetValidEnd(const TranscriptionSegment& segment) {
    // An end equal to or before the start would make a cue of no or negative length, so it is
    // replaced by the start plus ShortestCue.
    if (segment.End() > segment.Start()) return segment.End();
    // Saturating, so a start at the very end of the range cannot overflow.
    return segment.Start().SaturatingAdd(ShortestCue);
}

TimeSpan TranscriptionFormatter::ClampToZero(TimeSpan time) {
    return time < TimeSpan::Zero() ? TimeSpan::Zero() : time;
}

void TranscriptionFormatter::WrapSubtitleText(QString& out, QStringView text, QStringView lineBreak) {
    qsizetype lineLength = 0;
    for (const auto word : qTokenize(text, u' ', Qt::SkipEmptyParts)) {
        // The 1 is the space that would join the word to the line. At a width of 11, "hello brave"
        // fits exactly, and "world" would need 17, so it starts a new line. A word wider than the
        // limit is not split but gets a line of its own.
        if (lineLength > 0 && lineLength + 1 + word.size() > SubtitleLineWidth) {
            out.append(lineBreak);
            lineLength = 0;
        }
        if (lineLength > 0) {
            out.append(u' ');
            ++lineLength;
        }
        out.append(word);
        lineLength += word.size();
    }
}

void TranscriptionFormatter::EscapeVttText(QString& out, QStringView text) {
    // One pass, copying the runs between the characters to replace.
    qsizetype run = 0;
    // The scan reads the input and not the output, so the ampersand of an inserted entity is not
    // escaped again. With "a&b", "a" is copied when the ampersand is met, run moves to 2, and the
    // last append adds "b".
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c != u'&' && c != u'<' && c != u'>') continue;
        out.append(text.sliced(run, i - run));
        out.append(c == u'&' ? u"&amp;" : c == u'<' ? u"&lt;" : u"&gt;");
        run = i + 1;
    }
    out.append(text.sliced(run));
}

void TranscriptionFormatter::EscapeSrtText(QString& out, QStringView text) {
    static constexpr QStringView arrow = u"-->";
    qsizetype run = 0;
    // Puts an invisible word joiner (U+2060) between the hyphens and the angle bracket, because a
    // reader could take an arrow inside the text for a cue's time line. In "a --> b" the match is
    // at 2, so four characters are copied, then the joiner, then the rest from position 4. A lone
    // bracket stays as it is.
    for (auto at = text.indexOf(arrow); at >= 0; at = text.indexOf(arrow, at + 1)) {
        out.append(text.sliced(run, at + 2 - run));
        out.append(u'\u2060');
        run = at + 2;
    }
    out.append(text.sliced(run));
}

void TranscriptionFormatter::AppendCueTimes(QString& out, const TranscriptionSegment& segment, QChar separator) {
    FormatSubtitleTimestamp(out, segment.Start(), separator);
    out.append(CueArrow);
    // Only cue lines use the corrected end; FormatTextRange writes the end it is given, apart from
    // raising negative times to zero.
    FormatSubtitleTimestamp(out, GetValidEnd(segment), separator);
}

}  // namespace quorvel
