// The shown transcript cut into pieces at line breaks.
#include "app/components/transcript_pieces.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace quorvel::components::pages {
namespace {

TEST(TranscriptPiecesTest, PiecesEndAfterALineBreakOnceLongEnoughAndJoinToTheText) {
    const QString longLine(250, u'x');
    const struct {
        QString text;
        qsizetype minimum;
        QStringList pieces;
        std::vector<int> lines;
    } cases[] = {
        {"", 4, {}, {}},
        {"no line break at all", 4, {"no line break at all"}, {1}},
        {"ab\ncd\nef", 1, {"ab\n", "cd\n", "ef"}, {1, 1, 1}},
        // A break inside the first `minimum` characters does not end a piece.
        {"ab\ncd\nef", 4, {"ab\ncd\n", "ef"}, {2, 1}},
        {"abcd\nef\n", 5, {"abcd\n", "ef\n"}, {1, 1}},
        {"abcd\nef\n", 6, {"abcd\nef\n"}, {2}},
        // Paragraphs: the empty line between them stays in the first piece.
        {"one\n\ntwo\n\nthree", 4, {"one\n\n", "two\n\n", "three"}, {2, 2, 1}},
        {"\n\n\n", 1, {"\n\n\n"}, {3}},
        // A long line counts as the lines it wraps into.
        {longLine + "\nshort", 1, {longLine + "\n", "short"}, {3, 1}},
    };
    for (const auto& c : cases) {
        QStringList texts;
        std::vector<int> lines;
        for (const auto& piece : CutTranscriptText(c.text, c.minimum)) {
            texts << piece.Text;
            lines.push_back(piece.Lines);
        }
        EXPECT_EQ(texts, c.pieces) << c.text.toStdString();
        EXPECT_EQ(lines, c.lines) << c.text.toStdString();
        EXPECT_EQ(texts.join(QString()), c.text);
    }
}

}  // namespace
}  // namespace quorvel::components::pages
