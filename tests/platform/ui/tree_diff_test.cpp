// The diff must turn the old page into the new one exactly (checked by
// applying its patch to a mirror, as the bridge script does) and send only
// what changed.
#include "patch_mirror.h"
#include "platform/ui/html_builder.h"
#include "platform/ui/tree_diff.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gmock/gmock.h>

namespace quorvel::platform {
namespace {

using Render = std::function<void(HtmlBuilder&)>;

// Renders without a literal cache. Finish must run before the tree is used, and the ids are filled
// in later, when the tree is passed to Diff as the new page.
RenderTree Build(const Render& render) {
    RenderTree tree;
    HtmlBuilder html(tree);
    render(html);
    html.Finish();
    return tree;
}

// Each operation is an array whose first item is its code, so [["t",3,"Stop"]] gives just "t".
QStringList OpCodes(const QString& patch) {
    QStringList codes;
    for (const auto& op : QJsonDocument::fromJson(patch.toUtf8()).array()) codes << op.toArray()[0].toString();
    return codes;
}

// Captures the count and row function by value, because the returned function is stored in a
// DiffCase and runs long after this call has returned.
Render Rows(int count, std::function<void(HtmlBuilder&, int)> row) {
    return [count, row](HtmlBuilder& html) {
        html.Open("table");
        for (int i = 0; i < count; ++i) row(html, i);
        html.Close();
    };
}

// A row depends only on its index: 1 gives the id "row-1" and the cells "1" and "text 1". Tables
// of different lengths therefore agree on the rows they share.
void PlainRow(HtmlBuilder& html, int i) {
    html.Open("tr").Attr("id", QStringLiteral("row-%1").arg(i));
    html.Element("td", QString::number(i)).Element("td", QStringLiteral("text %1").arg(i));
    html.Close();
}

// The name becomes the suffix of the test's name, so it must be unique and use only letters,
// digits and underscores.
struct DiffCase {
    const char* name;
    Render before;
    Render after;
    QStringList expectedOps;  // the operation codes, in order
};

class TreeDiffTest : public testing::TestWithParam<DiffCase> {};

// Works in two steps: a patch from the empty tree brings the mirror to the old page, then a second
// patch must bring it to the new one. One nextId runs through both diffs, so nodes added by the
// second cannot take an id already in the mirror.
TEST_P(TreeDiffTest, PatchTurnsTheOldPageIntoTheNewOne) {
    const auto& c = GetParam();
    std::uint32_t nextId = 1;
    RenderTree empty;
    auto before = Build(c.before);
    test::PatchMirror mirror;
    mirror.Apply(TreeDiff::Diff(empty, before, nextId));
    // Stops here on a mismatch, since the second patch means nothing to a mirror that does not
    // hold the old page.
    ASSERT_EQ(mirror.Dump(), test::PatchMirror::Dump(before));

    auto after = Build(c.after);
    const auto patch = TreeDiff::Diff(before, after, nextId);
    mirror.Apply(patch);
    EXPECT_EQ(mirror.Dump(), test::PatchMirror::Dump(after)) << patch.toStdString();
    // The mirror alone would also accept a patch that rebuilt the whole page; the codes show that
    // only the change was sent.
    EXPECT_EQ(OpCodes(patch), c.expectedOps) << patch.toStdString();
}

// A false BoolAttr writes no attribute at all, which is why switching it on is an "a" and
// switching it off an "r", not a change of value.
const auto button = [](const char* caption, bool disabled) {
    return [=](HtmlBuilder& html) { html.Open("button").BoolAttr("disabled", disabled).Text(caption).Close(); };
};
const auto input = [](const char* value) {
    return [=](HtmlBuilder& html) { html.Open("input").Attr("type", "text").Value(value).Close(); };
};
const auto checkbox = [](bool checked) {
    return [=](HtmlBuilder& html) { html.Open("input").Attr("type", "checkbox").Checked(checked).Close(); };
};

// The expected codes also fix the order. A replacement inserts the new node before it deletes the
// old one, and a handler is added before another is removed. Going from two rows to four takes two
// inserts, one per row with its cells inside; going from four to one takes three deletes.
INSTANTIATE_TEST_SUITE_P(
    Changes, TreeDiffTest,
    testing::Values(
        DiffCase{"nothing", button("Go", false), button("Go", false), {}},
        DiffCase{"text", button("Go", false), button("Stop", false), {"t"}},
        DiffCase{"attribute_added", button("Go", false), button("Go", true), {"a"}},
        DiffCase{"attribute_removed", button("Go", true), button("Go", false), {"r"}},
        DiffCase{"same_value_not_written", input("typed"), input("typed"), {}},
        DiffCase{"changed_value_written", input("old"), input("new"), {"v"}},
        DiffCase{"checked_written_on_change", checkbox(false), checkbox(true), {"c"}},
        DiffCase{"same_checked_not_written", checkbox(true), checkbox(true), {}},
        DiffCase{"tag_changed_replaces", [](HtmlBuilder& h) { h.Element("p", "x"); },
                 [](HtmlBuilder& h) { h.Element("div", "x"); }, {"n", "d"}},
        DiffCase{"text_to_element_replaces", [](HtmlBuilder& h) { h.Text("x"); },
                 [](HtmlBuilder& h) { h.Element("b", "x"); }, {"n", "d"}},
        DiffCase{"rows_appended", Rows(2, PlainRow), Rows(4, PlainRow), {"n", "n"}},
        DiffCase{"rows_removed_from_end", Rows(4, PlainRow), Rows(1, PlainRow), {"d", "d", "d"}},
        DiffCase{"one_attribute_of_many_rows",
                 Rows(50, PlainRow),
                 Rows(50, [](HtmlBuilder& h, int i) {
                     h.Open("tr").Attr("id", QStringLiteral("row-%1").arg(i));
                     // Only row 7 of 50 differs, so a single "a" is expected and the other 49 rows
                     // must cost nothing.
                     if (i == 7) h.Attr("class", "playing");
                     h.Element("td", QString::number(i)).Element("td", QStringLiteral("text %1").arg(i));
                     h.Close();
                 }),
                 {"a"}},
        DiffCase{"handler_added_and_removed",
                 [](HtmlBuilder& h) { h.Open("p").OnClick([] {}).Close(); },
                 [](HtmlBuilder& h) { h.Open("p").OnKeyDown([] {}).Close(); }, {"e", "x"}},
        DiffCase{"markup_changed_replaces", [](HtmlBuilder& h) { h.Markup("<i>a</i>"); },
                 [](HtmlBuilder& h) { h.Markup("<i>b</i>"); }, {"n", "d"}},
        DiffCase{"nested_middle_change",
                 [](HtmlBuilder& h) { h.Open("div").Element("p", "a").Open("div").Element("span", "b").Close().Element("p", "c").Close(); },
                 [](HtmlBuilder& h) { h.Open("div").Element("p", "a").Open("div").Element("span", "B").Close().Element("p", "c").Close(); },
                 {"t"}}),
    [](const auto& info) { return info.param.name; });

// The table is one node and each row five: tr, two td and their two texts. The first tree has 11
// nodes and the second 16, and since the new row comes last, indexes 0 to 10 are the same nodes in
// both and 11 to 15 are new.
TEST(TreeDiffIdsTest, MatchedNodesKeepTheirIdsAndNewNodesGetFreshOnes) {
    std::uint32_t nextId = 1;
    RenderTree empty;
    auto first = Build(Rows(2, PlainRow));
    TreeDiff::Diff(empty, first, nextId);
    auto second = Build(Rows(3, PlainRow));
    TreeDiff::Diff(first, second, nextId);
    for (std::size_t i = 0; i < first.Nodes.size(); ++i) EXPECT_EQ(second.Ids[i], first.Ids[i]);
    // Comparing with the last id is enough because ids are expected to rise in node order.
    for (std::size_t i = first.Nodes.size(); i < second.Nodes.size(); ++i) EXPECT_GT(second.Ids[i], first.Ids.back());
}

TEST(TreeDiffPatchTest, EscapesEverythingAsJsonData) {
    std::uint32_t nextId = 1;
    RenderTree empty;
    // Mixes quotes, brackets, a backslash, control characters and multi-byte characters, which
    // must all come back unchanged after parsing.
    const QString nasty = QString::fromUtf8("\"]]; alert(1) \\ \n\t\x01 \xE2\x80\xA8 \xF0\x9F\x98\x80");
    auto tree = Build([&](HtmlBuilder& h) { h.Open("p").Attr("title", nasty).Text(nasty).Close(); });
    const auto patch = TreeDiff::Diff(empty, tree, nextId);
    QJsonParseError error;
    const auto parsed = QJsonDocument::fromJson(patch.toUtf8(), &error).array();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << patch.toStdString();
    // Item 3 of an insert is the node's spec. Within it, item 3 is the flat attribute list, whose
    // second entry is the title's value, and item 7 holds the children, the first of which carries
    // its text in the name position.
    const auto node = parsed[0].toArray()[3].toArray();
    EXPECT_EQ(node[3].toArray()[1].toString(), nasty);
    EXPECT_EQ(node[7].toArray()[0].toArray()[2].toString(), nasty);
}

}  // namespace
}  // namespace quorvel::platform
