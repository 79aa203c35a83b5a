// The builder keeps outside text as data: markup characters, quotes, line
// breaks and non-BMP characters come out as text, never as elements.
#include "platform/ui/html_builder.h"
#include "platform/ui/html_serializer.h"

#include <gmock/gmock.h>

namespace quorvel::platform {
namespace {

RenderTree Build(const std::function<void(HtmlBuilder&)>& render) {
    RenderTree tree;
    HtmlBuilder html(tree);
    render(html);
    html.Finish();
    return tree;
}

struct EscapeCase {
    const char* name;
    QString input;
    QString escaped;
};

class EscapingTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapingTest, TextAndAttributeValuesStayData) {
    const auto& c = GetParam();
    const auto tree = Build([&](HtmlBuilder& html) { html.Open("p").Attr("title", c.input).Text(c.input).Close(); });
    ASSERT_EQ(tree.Nodes.size(), 2u) << "the text must be one text node, not parsed markup";
    EXPECT_EQ(tree.Nodes[1].Kind, NodeKind::Text);
    EXPECT_EQ(tree.Nodes[1].Name, c.input);
    EXPECT_EQ(*tree.Attribute(0, u"title"), c.input);
    EXPECT_EQ(ToHtml(tree), "<p title=\"" + c.escaped + "\">" + c.escaped + "</p>");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EscapingTest,
    testing::Values(EscapeCase{"script", "<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
                    EscapeCase{"quotes", "say \"hi\" it's", "say &quot;hi&quot; it&#39;s"},
                    EscapeCase{"ampersand", "a &amp; b", "a &amp;amp; b"},
                    EscapeCase{"newlines", "one\ntwo\r\n", "one\ntwo\r\n"},
                    EscapeCase{"non_bmp", QString::fromUtf8("\xF0\x9F\x98\x80 \xF0\x9D\x84\x9E"),
                               QString::fromUtf8("\xF0\x9F\x98\x80 \xF0\x9D\x84\x9E")},
                    EscapeCase{"event_attribute_text", "\" onload=\"x()", "&quot; onload=&quot;x()"}),
    [](const auto& info) { return info.param.name; });

TEST(HtmlBuilderTest, BuildsNestedElementsInPreOrder) {
    const auto tree = Build([](HtmlBuilder& html) {
        html.Open("ul").Attr("class", "list");
        html.Element("li", "one").Element("li", "two");
        html.Close();
        html.Open("input").Attr("type", "checkbox").Checked(true).Close();
        html.Open("textarea").Value("typed <text>").Close();
    });
    EXPECT_EQ(ToHtml(tree),
              "<ul class=\"list\"><li>one</li><li>two</li></ul><input type=\"checkbox\" checked>"
              "<textarea>typed &lt;text&gt;</textarea>");
    EXPECT_EQ(tree.Nodes[0].End, 5u);
}

TEST(HtmlBuilderTest, BooleanAttributesArePresentOnlyWhenTrue) {
    const auto tree = Build([](HtmlBuilder& html) {
        html.Open("button").BoolAttr("disabled", true).BoolAttr("hidden", false).Close();
    });
    EXPECT_EQ(ToHtml(tree), "<button disabled></button>");
}

TEST(HtmlBuilderTest, TrustedMarkupIsInsertedAsMarkup) {
    const auto tree = Build([](HtmlBuilder& html) { html.Markup("<svg viewBox=\"0 0 1 1\"></svg>"); });
    EXPECT_EQ(tree.Nodes[0].Kind, NodeKind::Markup);
    EXPECT_EQ(ToHtml(tree), "<svg viewBox=\"0 0 1 1\"></svg>");
}

struct MisuseCase {
    const char* name;
    std::function<void(HtmlBuilder&)> render;
};

class MisuseTest : public testing::TestWithParam<MisuseCase> {};

TEST_P(MisuseTest, IsRefused) {
    EXPECT_ANY_THROW(Build(GetParam().render));
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, MisuseTest,
    testing::Values(
        MisuseCase{"attribute_after_child", [](HtmlBuilder& h) { h.Open("p").Text("x").Attr("id", "late").Close(); }},
        MisuseCase{"unclosed_element", [](HtmlBuilder& h) { h.Open("div"); }},
        MisuseCase{"close_without_open", [](HtmlBuilder& h) { h.Close(); }},
        MisuseCase{"inline_event_attribute", [](HtmlBuilder& h) { h.Open("img").Attr("onerror", "x()").Close(); }},
        MisuseCase{"script_element", [](HtmlBuilder& h) { h.Open("script").Close(); }},
        MisuseCase{"tag_with_markup", [](HtmlBuilder& h) { h.Open("b><script").Close(); }},
        MisuseCase{"attribute_name_with_space", [](HtmlBuilder& h) { h.Open("p").Attr("a b", "1").Close(); }},
        MisuseCase{"value_outside_element", [](HtmlBuilder& h) { h.Value("x"); }}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quorvel::platform
