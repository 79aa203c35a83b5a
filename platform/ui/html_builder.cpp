#include "platform/ui/html_builder.h"

#include "platform/ui/component.h"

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
    bool valid = !name.isEmpty() && name.front().isLetter();
    for (QChar c : name) valid = valid && IsNameCharacter(c);
    if (!valid) throw std::invalid_argument(std::string("invalid ") + what + " name: " + name.toStdString());
}

void CheckAttributeName(const QString& name) {
    CheckName(name, "attribute");
    if (name.startsWith(u"on", Qt::CaseInsensitive))
        throw std::invalid_argument("event attributes are not allowed, use a handler: " + name.toStdString());
}

}  // namespace

HtmlBuilder::HtmlBuilder(RenderTree& tree) : tree_(tree) {}

HtmlBuilder& HtmlBuilder::Open(const QString& tag) {
    CheckName(tag, "element");
    if (tag.compare(u"script", Qt::CaseInsensitive) == 0)
        throw std::invalid_argument("script elements cannot be rendered");
    const auto index = static_cast<std::uint32_t>(tree_.Nodes.size());
    auto& node = tree_.Nodes.emplace_back();
    node.Kind = NodeKind::Element;
    node.Name = tag;
    node.AttributesBegin = node.AttributesEnd = static_cast<std::uint32_t>(tree_.Attributes.size());
    node.EventsBegin = node.EventsEnd = static_cast<std::uint32_t>(tree_.Events.size());
    open_.push_back(index);
    attributesOpen_ = true;
    return *this;
}

HtmlBuilder& HtmlBuilder::Close() {
    if (open_.empty()) throw std::logic_error("Close() without an open element");
    tree_.Nodes[open_.back()].End = static_cast<std::uint32_t>(tree_.Nodes.size());
    open_.pop_back();
    attributesOpen_ = false;
    return *this;
}

VNode& HtmlBuilder::OpenElementForAttributes(const char* what) {
    if (!attributesOpen_)
        throw std::logic_error(std::string(what) + " must follow Open() before the element's first child");
    return tree_.Nodes[open_.back()];
}

HtmlBuilder& HtmlBuilder::Attr(const QString& name, const QString& value) {
    CheckAttributeName(name);
    auto& node = OpenElementForAttributes("an attribute");
    tree_.Attributes.push_back({name, value});
    node.AttributesEnd = static_cast<std::uint32_t>(tree_.Attributes.size());
    return *this;
}

HtmlBuilder& HtmlBuilder::BoolAttr(const QString& name, bool present) {
    if (present) return Attr(name, QString());
    CheckAttributeName(name);
    OpenElementForAttributes("an attribute");
    return *this;
}

HtmlBuilder& HtmlBuilder::Value(const QString& value) {
    auto& node = OpenElementForAttributes("a value");
    node.HasValue = true;
    node.Value = value;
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

HtmlBuilder& HtmlBuilder::Text(const QString& text) {
    AddLeaf(NodeKind::Text, text);
    return *this;
}

HtmlBuilder& HtmlBuilder::Markup(TrustedMarkup markup) {
    const auto html = markup.Html();
    AddLeaf(NodeKind::Markup, QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size())));
    return *this;
}

HtmlBuilder& HtmlBuilder::Element(const QString& tag, const QString& text) {
    return Open(tag).Text(text).Close();
}

HtmlBuilder& HtmlBuilder::AddHandler(const QString& type, EventHandler handler) {
    CheckName(type, "event");
    auto& node = OpenElementForAttributes("a handler");
    handler.Owner = owners_.empty() ? std::weak_ptr<Component>() : owners_.back();
    tree_.Handlers.push_back(std::move(handler));
    tree_.Events.push_back({type, static_cast<std::uint32_t>(tree_.Handlers.size() - 1)});
    node.EventsEnd = static_cast<std::uint32_t>(tree_.Events.size());
    return *this;
}

HtmlBuilder& HtmlBuilder::Child(const std::shared_ptr<Component>& child) {
    if (!child) return *this;
    attributesOpen_ = false;
    owners_.push_back(child);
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
