/*
 * Appends nodes, attributes and handlers to the flat arrays of one RenderTree while components
 * render. Open starts an element and puts its index on open_; Close pops it and fixes where its
 * subtree ends. attributesOpen_ holds only from Open until the element's first child or its Close,
 * which keeps each element's attributes and events in one unbroken range. Child lends the same
 * builder to another component and tracks it in owners_, so that handlers get the right owner.
 * Misuse and bad names throw, which can leave the tree partly written.
 */
#include "platform/ui/html_builder.h"

#include "platform/ui/component.h"

#include <cstring>
#include <stdexcept>

namespace quorvel::platform {
namespace {

bool IsNameCharacter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
           c == u'_' || c == u':' || c == u'.';
}

// Names come from the page's code; refusing odd ones keeps a mistake from
// becoming an attribute the DOM rejects, or an inline script hook.
void CheckName(const QString& name, const char* what) {
    // An empty name fails here before front() is read. Non-ASCII letters pass isLetter but fail
    // the loop, so "é" is refused.
    bool valid = !name.isEmpty() && name.front().isLetter();
    for (QChar c : name) valid = valid && IsNameCharacter(c);
    if (!valid) throw std::invalid_argument(std::string("invalid ") + what + " name: " + name.toStdString());
}

void CheckAttributeName(const QString& name) {
    CheckName(name, "attribute");
    // Case is ignored because HTML attribute names are case-insensitive: "OnClick" is refused like
    // "onclick".
    if (name.startsWith(u"on", Qt::CaseInsensitive))
        throw std::invalid_argument("event attributes are not allowed, use a handler: " + name.toStdString());
}

}  // namespace

HtmlBuilder::HtmlBuilder(RenderTree& tree, LiteralCache* literals) : tree_(tree), literals_(literals) {}

QString HtmlBuilder::Resolve(UiString text) {
    if (text.Qt()) return *text.Qt();
    if (!text.Utf8()) return QString();
    return literals_ ? literals_->Get(text.Utf8()).Text : QString::fromUtf8(text.Utf8());
}

QString HtmlBuilder::ResolveName(UiString name, const char* what) {
    const bool attribute = std::strcmp(what, "attribute") == 0;
    // Without a cached entry there is nowhere to keep the verdict, so the name is checked on every
    // call.
    if (!name.Utf8() || !literals_) {
        const auto text = Resolve(name);
        attribute ? CheckAttributeName(text) : CheckName(text, what);
        return text;
    }
    // One check per literal, remembered with it.
    auto& entry = literals_->Get(name.Utf8());
    // Two flags, since the same literal can be fine as an element or event name yet refused as an
    // attribute, as "once" would be.
    auto& valid = attribute ? entry.ValidAttributeName : entry.ValidName;
    if (!valid) {
        attribute ? CheckAttributeName(entry.Text) : CheckName(entry.Text, what);
        // Reached only when the check did not throw, so a bad literal is checked and refused each
        // time.
        valid = true;
    }
    return entry.Text;
}

HtmlBuilder& HtmlBuilder::Open(UiString tagText) {
    auto tag = ResolveName(tagText, "element");
    if (tag.compare(u"script", Qt::CaseInsensitive) == 0)
        throw std::invalid_argument("script elements cannot be rendered");
    const auto index = static_cast<std::uint32_t>(tree_.Nodes.size());
    auto& node = tree_.Nodes.emplace_back();
    node.Kind = NodeKind::Element;
    node.Name = std::move(tag);
    // Empty ranges begin at the current ends; Attr and AddHandler move only the End as they
    // append.
    node.AttributesBegin = node.AttributesEnd = static_cast<std::uint32_t>(tree_.Attributes.size());
    node.EventsBegin = node.EventsEnd = static_cast<std::uint32_t>(tree_.Events.size());
    open_.push_back(index);
    attributesOpen_ = true;
    return *this;
}

HtmlBuilder& HtmlBuilder::Close() {
    if (open_.empty()) throw std::logic_error("Close() without an open element");
    // With a div at index 0 holding one text at 1, Nodes.size() is 2, so the div's End is 2.
    tree_.Nodes[open_.back()].End = static_cast<std::uint32_t>(tree_.Nodes.size());
    open_.pop_back();
    attributesOpen_ = false;
    return *this;
}

VNode& HtmlBuilder::OpenElementForAttributes(const char* what) {
    if (!attributesOpen_)
        throw std::logic_error(std::string(what) + " must follow Open() before the element's first child");
    // attributesOpen_ implies that open_ is not empty: only Open sets it, right after pushing, and
    // Close clears it.
    return tree_.Nodes[open_.back()];
}

HtmlBuilder& HtmlBuilder::Attr(UiString nameText, UiString value) {
    auto name = ResolveName(nameText, "attribute");
    // This reference stays valid across the push below, which grows Attributes and not Nodes.
    auto& node = OpenElementForAttributes("an attribute");
    tree_.Attributes.push_back({std::move(name), Resolve(value)});
    node.AttributesEnd = static_cast<std::uint32_t>(tree_.Attributes.size());
    return *this;
}

HtmlBuilder& HtmlBuilder::BoolAttr(UiString name, bool present) {
    if (present) return Attr(name, QString());
    // Name and position are checked even when nothing is written, so a mistake shows in both
    // states.
    ResolveName(name, "attribute");
    OpenElementForAttributes("an attribute");
    return *this;
}

HtmlBuilder& HtmlBuilder::Value(UiString value) {
    auto& node = OpenElementForAttributes("a value");
    node.HasValue = true;
    node.Value = Resolve(value);
    return *this;
}

HtmlBuilder& HtmlBuilder::Checked(bool checked) {
    OpenElementForAttributes("a checked state").Checked = checked ? 1 : 0;
    return *this;
}

std::uint32_t HtmlBuilder::AddLeaf(NodeKind kind, QString content) {
    const auto index = static_cast<std::uint32_t>(tree_.Nodes.size());
    auto& node = tree_.Nodes.emplace_back();
    node.Kind = kind;
    node.Name = std::move(content);
    node.End = index + 1;
    node.AttributesBegin = node.AttributesEnd = static_cast<std::uint32_t>(tree_.Attributes.size());
    node.EventsBegin = node.EventsEnd = static_cast<std::uint32_t>(tree_.Events.size());
    attributesOpen_ = false;
    return index;
}

HtmlBuilder& HtmlBuilder::Text(UiString text) {
    AddLeaf(NodeKind::Text, Resolve(text));
    return *this;
}

HtmlBuilder& HtmlBuilder::Markup(TrustedMarkup markup) {
    const auto html = markup.Html();
    AddLeaf(NodeKind::Markup, QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size())));
    return *this;
}

HtmlBuilder& HtmlBuilder::Element(UiString tag, UiString text) {
    return Open(tag).Text(text).Close();
}

HtmlBuilder& HtmlBuilder::AddHandler(UiString typeText, EventHandler handler) {
    auto type = ResolveName(typeText, "event");
    auto& node = OpenElementForAttributes("a handler");
    // Handlers added outside any Child call get an empty owner.
    handler.Owner = owners_.empty() ? std::weak_ptr<Component>() : owners_.back();
    tree_.Handlers.push_back(std::move(handler));
    tree_.Events.push_back({std::move(type), static_cast<std::uint32_t>(tree_.Handlers.size() - 1)});
    node.EventsEnd = static_cast<std::uint32_t>(tree_.Events.size());
    return *this;
}

HtmlBuilder& HtmlBuilder::Child(const std::shared_ptr<Component>& child) {
    if (!child) return *this;
    attributesOpen_ = false;
    owners_.push_back(child);
    // Recorded before Render runs, so a parent precedes the components nested in it.
    rendered_.push_back(child);
    const auto depth = open_.size();
    try {
        child->Render(*this);
    } catch (...) {
        owners_.pop_back();
        throw;
    }
    owners_.pop_back();
    if (open_.size() != depth) throw std::logic_error("a component left an element open");
    attributesOpen_ = false;
    return *this;
}

void HtmlBuilder::Finish() {
    if (!open_.empty())
        throw std::logic_error("element <" + tree_.Nodes[open_.back()].Name.toStdString() + "> was not closed");
}

}  // namespace quorvel::platform
