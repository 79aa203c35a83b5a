#pragma once
// Turns a transcript into text: running text, paragraphs, time-ranged lines,
// SubRip or WebVTT. Stateless; every operation is a pure function that may run
// on any thread. Lengths count UTF-16 code units.
#include "core/time_display.h"
#include "core/transcription_document.h"
#include "core/transcription_export_format.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace quorvel {

class TranscriptionFormatter {
public:
    // A pause of at least this long before a segment starts a new paragraph.
    static constexpr TimeSpan ParagraphGap = TimeSpan(15'000'000);

    static constexpr QStringView WordSeparator = u" ";
    static constexpr QStringView TextLineBreak = u"\n";
    static constexpr QStringView TimeRangePrefix = u"[";
    static constexpr QStringView TimeRangeSuffix = u"]";
    static constexpr DigitFormat MillisecondFieldFormat{3};
    static constexpr QStringView CueArrow = u" --> ";
    static constexpr QStringView SrtLineBreak = u"\n";
    static constexpr QStringView SrtCueEnd = u"\n\n";
    static constexpr QStringView VttHeader = u"WEBVTT\n\n";
    static constexpr QStringView VttLineBreak = u"\n";
    static constexpr QStringView VttCueEnd = u"\n\n";

    // A null document is an std::invalid_argument naming it.
    static QString FormatText(const TranscriptionDocumentPtr& document, bool paragraphs, bool includeTimestamps);
    static QString FormatSrt(const TranscriptionDocumentPtr& document);
    static QString FormatVtt(const TranscriptionDocumentPtr& document);

    // A format outside the enumeration is an std::out_of_range naming the
    // argument and its value, raised before the document is looked at.
    static QString FormatExport(const TranscriptionDocumentPtr& document, TranscriptionExportFormat format,
                                bool paragraphs, bool includeTimestamps);
    static QString GetFileExtension(TranscriptionExportFormat format);
    static QString GetDisplayName(TranscriptionExportFormat format);

private:
    static constexpr int ParagraphLengthLimit = 650;
    static constexpr int SentenceBreakLength = 320;
    static constexpr int SubtitleLineWidth = 44;
    static constexpr TimeSpan ShortestCue = TimeSpan(100'000);

    class TranscriptionParagraph final {
    public:
        explicit TranscriptionParagraph(std::vector<TranscriptionSegment> segments);
        const std::vector<TranscriptionSegment>& Segments() const { return segments_; }
        TimeSpan Start() const { return segments_.front().Start(); }
        TimeSpan End() const { return segments_.back().End(); }

    private:
        std::vector<TranscriptionSegment> segments_;
    };

    static std::vector<TranscriptionSegment> GetNormalizedSegments(const TranscriptionDocumentPtr& document);
    static QString NormalizeText(const QString& text);
    static std::vector<TranscriptionParagraph> BuildParagraphs(const std::vector<TranscriptionSegment>& segments);
    static bool ShouldStartNewParagraph(const std::vector<TranscriptionSegment>& paragraph, qsizetype runningLength,
                                        const TranscriptionSegment& next);
    static bool EndsWithSentencePunctuation(const QString& text);
    static void FormatParagraph(QString& out, const TranscriptionParagraph& paragraph, bool includeTimestamps);
    static void FormatTimestampedSegment(QString& out, const TranscriptionSegment& segment);
    static void FormatTextRange(QString& out, TimeSpan start, TimeSpan end);
    static void FormatTextTimestamp(QString& out, TimeSpan time);
    static void FormatSubtitleTimestamp(QString& out, TimeSpan time, QChar separator);
    static TimeSpan GetValidEnd(const TranscriptionSegment& segment);
    static TimeSpan ClampToZero(TimeSpan time);
    static void WrapSubtitleText(QString& out, QStringView text, QStringView lineBreak);
    static void EscapeVttText(QString& out, QStringView text);
    // SubRip has no escapes, and readers take a line holding CueArrow for a
    // timing line: a word joiner goes between its hyphens and its '>', so
    // the text shows as it was written and no cue line can start a cue.
    static void EscapeSrtText(QString& out, QStringView text);
    // The two subtitle formats differ only in these.
    static void AppendCueTimes(QString& out, const TranscriptionSegment& segment, QChar separator);
};

}  // namespace quorvel
