/*
 * Checks the value behaviour of three record types: a text segment with two times, a document
 * holding a list of segments, and a progress pair with a derived percentage. The segment tests
 * settle equality, hashing and copying with other text, and the document tests build on that by
 * comparing edited documents segment by segment. The document fixture keeps the source list next
 * to the document made from it, so a test can change one and look at the other.
 */
#include "core/transcription_document.h"
#include "core/transcription_progress.h"
#include "support/qt_printers.h"

#include <gmock/gmock.h>

#include <stdexcept>
#include <unordered_set>

namespace quorvel {
namespace {

TimeSpan Seconds(double value) {
    return TimeSpan::FromSeconds(value);
}

TEST(TranscriptionSegmentTest, ComparesTextOrdinallyAndTimesByTick) {
    const TranscriptionSegment base("Hello", Seconds(1), Seconds(2));
    struct Case {
        TranscriptionSegment other;
        bool equal;
    };
    // Each unequal row differs from the base in one field by a small step: letter case, one
    // trailing space or a single tick. A comparison that ignored case, trimmed text or rounded
    // times would fail here.
    const Case cases[] = {
        {TranscriptionSegment("Hello", Seconds(1), Seconds(2)), true},
        {TranscriptionSegment("hello", Seconds(1), Seconds(2)), false},
        {TranscriptionSegment("Hello ", Seconds(1), Seconds(2)), false},
        {TranscriptionSegment("Hello", TimeSpan(Seconds(1).Ticks() + 1), Seconds(2)), false},
        {TranscriptionSegment("Hello", Seconds(1), TimeSpan(Seconds(2).Ticks() - 1)), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base == c.other, c.equal) << c.other;
        EXPECT_EQ(base != c.other, !c.equal) << c.other;
        // Only equal segments must hash alike. Unequal ones may collide, so nothing is asked of
        // their hashes.
        if (c.equal) {
            EXPECT_EQ(std::hash<TranscriptionSegment>()(base), std::hash<TranscriptionSegment>()(c.other));
        }
    }
}

TEST(TranscriptionSegmentTest, StoresAnythingAndCopiesWithOtherText) {
    // Blank text and an end that is negative and before the start: the constructor must neither
    // throw, nor trim, nor swap the times.
    const TranscriptionSegment backwards("  ", Seconds(5), Seconds(-1));
    EXPECT_EQ(backwards.Text(), "  ");
    EXPECT_EQ(backwards.End(), Seconds(-1));

    const auto edited = backwards.WithText("new");
    const auto [text, start, end] = edited;
    EXPECT_EQ(text, "new");
    EXPECT_EQ(start, Seconds(5));
    EXPECT_EQ(end, Seconds(-1));
    EXPECT_EQ(backwards.Text(), "  ");
    EXPECT_EQ(edited.ToString(),
              "TranscriptionSegment { Text = new, Start = 00:00:05.0000000, End = -00:00:01.0000000 }");
}

class TranscriptionDocumentTest : public ::testing::Test {
protected:
    std::vector<TranscriptionSegment> source_{
        TranscriptionSegment("one", Seconds(0), Seconds(1)),
        TranscriptionSegment("two", Seconds(1), Seconds(2)),
        TranscriptionSegment("three", Seconds(2), Seconds(3)),
    };
    // Built from source_, so it has to stay declared after it: members are initialized in
    // declaration order.
    TranscriptionDocumentPtr document_ = std::make_shared<const TranscriptionDocument>(source_);
};

TEST_F(TranscriptionDocumentTest, KeepsItsOwnCopyInOrder) {
    source_.push_back(TranscriptionSegment("four", Seconds(3), Seconds(4)));
    // This change, the append before it and the clear below would all show through if the document
    // referred to the caller's vector instead of holding its own.
    source_[0] = TranscriptionSegment("changed", Seconds(9), Seconds(9));
    ASSERT_EQ(document_->Segments().size(), 3u);
    EXPECT_EQ(document_->Segments()[0].Text(), "one");
    source_.clear();
    EXPECT_EQ(document_->Segments()[2].Text(), "three");
}

TEST_F(TranscriptionDocumentTest, WithSegmentTextMakesANewDocument) {
    struct Case {
        int index;
        QString text;
    };
    const Case cases[] = {{2, "edited"}, {0, "  padded  "}, {1, ""}};
    for (const auto& c : cases) {
        const auto edited = document_->WithSegmentText(c.index, c.text);
        // Compares the pointers, so an edit must return another object and not the changed
        // original.
        ASSERT_NE(edited, document_);
        ASSERT_EQ(edited->Segments().size(), 3u);
        for (int i = 0; i < 3; ++i) {
            const auto& before = document_->Segments()[i];
            EXPECT_EQ(edited->Segments()[i], i == c.index ? before.WithText(c.text) : before) << i;
        }
    }
    EXPECT_EQ(document_->Segments()[2].Text(), "three");
}

TEST_F(TranscriptionDocumentTest, WithSegmentTextRefusesIndicesOutside) {
    // 3 is one past the last index, and the negative values would become huge positions if they
    // were turned into an unsigned size before the check.
    for (const int index : {-1, 3, std::numeric_limits<int>::min()})
        EXPECT_THROW(document_->WithSegmentText(index, "x"), std::out_of_range) << index;
    const TranscriptionDocument empty({});
    EXPECT_TRUE(empty.Segments().empty());
    EXPECT_THROW(empty.WithSegmentText(0, "x"), std::out_of_range);
    EXPECT_EQ(document_->Segments()[0].Text(), "one");
}

TEST(TranscriptionProgressTest, PercentRoundsHalvesToEvenAndClamps) {
    struct Case {
        double processed;
        double total;
        int percent;
    };
    // 12.5 percent becomes 12 and 62.5 becomes 62, where rounding halves up would give 13 and 63;
    // 37.5 and 87.5 come out the same under both rules. For -5 of -8 the quotient is positive, yet
    // the result is 0 because the total is not.
    const Case cases[] = {
        {1, 8, 12}, {3, 8, 38}, {5, 8, 62}, {7, 8, 88}, {8, 8, 100},  // halves go to even
        {1, 3, 33}, {2, 3, 67},
        {0, 8, 0}, {-1, 8, 0}, {9, 8, 100},                            // clamped
        {5, 0, 0}, {5, -8, 0}, {-5, -8, 0},                            // no positive total
        {0.0000001, 0.0000002, 50},                                    // single ticks
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranscriptionProgress(Seconds(c.processed), Seconds(c.total)).Percent(), c.percent)
            << c.processed << " of " << c.total;
}

TEST(TranscriptionProgressTest, IsAValue) {
    const TranscriptionProgress progress(Seconds(1), Seconds(8));
    EXPECT_EQ(progress, TranscriptionProgress(Seconds(1), Seconds(8)));
    EXPECT_NE(progress, TranscriptionProgress(Seconds(1), Seconds(9)));
    // Two equal values leave one entry, which needs the hash and the equality to agree.
    const std::unordered_set<TranscriptionProgress> set{progress, TranscriptionProgress(Seconds(1), Seconds(8))};
    EXPECT_EQ(set.size(), 1u);
    const auto [processed, total] = progress;
    EXPECT_EQ(processed, Seconds(1));
    EXPECT_EQ(total, Seconds(8));
    EXPECT_EQ(progress.ToString(),
              "TranscriptionProgress { Processed = 00:00:01.0000000, Total = 00:00:08.0000000, Percent = 12 }");
}

}  // namespace
}  // namespace quorvel
