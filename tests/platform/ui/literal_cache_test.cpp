// Literal texts are converted once per cache and shared by every tree, yet a
// text kept from a tree owns its characters once the cache is gone.
#include "platform/ui/html_builder.h"
#include "platform/ui/ui_string.h"

#include <gmock/gmock.h>

#include <memory>
#include <string>

namespace quorvel::platform {
namespace {

void Render(RenderTree& tree, LiteralCache& literals, const char* tag) {
    HtmlBuilder html(tree, &literals);
    html.Open(tag).Attr("class", "row").Text("Hello").Close();
    html.Finish();
}

TEST(LiteralCacheTest, TreesShareOneCopyOfALiteralThatOutlivesTheCache) {
    auto literals = std::make_unique<LiteralCache>();
    RenderTree first, second;
    Render(first, *literals, "section");
    // The same text behind another pointer, as a rebuilt string would be.
    const std::string tag = "section";
    Render(second, *literals, tag.c_str());
    EXPECT_EQ(first.Nodes[0].Name.constData(), second.Nodes[0].Name.constData());
    EXPECT_EQ(first.Attributes[0].Value.constData(), second.Attributes[0].Value.constData());

    const QString tagKept = first.Nodes[0].Name;
    const QString textKept = first.Nodes[1].Name;
    literals.reset();
    first.Clear();
    second.Clear();
    EXPECT_EQ(tagKept, "section");
    EXPECT_EQ(textKept, "Hello");
    // Detached: the last owner of its characters, not a view into freed storage.
    EXPECT_TRUE(tagKept.isDetached());
    EXPECT_TRUE(textKept.isDetached());
}

}  // namespace
}  // namespace quorvel::platform
