/*
 * Looks things up in the flat arrays of one render. A node holds begin and end indexes into
 * Attributes and Events, and an event holds an index into Handlers, so lookups go from node to
 * range to entry. The spans and pointers returned point into these vectors and must not be kept
 * once they grow or are cleared.
 */
#include "platform/ui/render_tree.h"

#include <algorithm>

namespace quorvel::platform {

void RenderTree::Clear() {
    Nodes.clear();
    Attributes.clear();
    Events.clear();
    Handlers.clear();
    Ids.clear();
}

void RenderTree::ReserveLike(const RenderTree& other) {
    Nodes.reserve(other.Nodes.size());
    Attributes.reserve(other.Attributes.size());
    Events.reserve(other.Events.size());
    Handlers.reserve(other.Handlers.size());
    // Sized by Nodes, since Ids gets one entry per node and the other tree may not have been
    // diffed yet.
    Ids.reserve(other.Nodes.size());
}

std::span<const VAttribute> RenderTree::AttributesOf(std::uint32_t node) const {
    const auto& n = Nodes[node];
    return {Attributes.data() + n.AttributesBegin, n.AttributesEnd - n.AttributesBegin};
}

std::span<const VEvent> RenderTree::EventsOf(std::uint32_t node) const {
    const auto& n = Nodes[node];
    return {Events.data() + n.EventsBegin, n.EventsEnd - n.EventsBegin};
}

const QString* RenderTree::Attribute(std::uint32_t node, QStringView name) const {
    // If a name occurs twice, the first one wins.
    for (const auto& attribute : AttributesOf(node))
        if (attribute.Name == name) return &attribute.Value;
    return nullptr;
}

const EventHandler* RenderTree::Handler(std::uint32_t node, QStringView type) const {
    for (const auto& event : EventsOf(node))
        if (event.Type == type) return &Handlers[event.Handler];
    return nullptr;
}

std::uint32_t RenderTree::IndexOfId(std::uint32_t id) const {
    auto found = std::find(Ids.begin(), Ids.end(), id);
    return found == Ids.end() ? npos : static_cast<std::uint32_t>(found - Ids.begin());
}

QString RenderTree::TextContent(std::uint32_t node) const {
    if (Nodes[node].Kind == NodeKind::Text) return Nodes[node].Name;
    QString text;
    // Steps over every index, not from child to child, so text at any depth is included; Markup is
    // left out.
    for (auto i = node + 1; i < Nodes[node].End; ++i)
        if (Nodes[i].Kind == NodeKind::Text) text += Nodes[i].Name;
    return text;
}

}  // namespace quorvel::platform
