#pragma once
// One render's virtual node tree, stored flat in pre-order so that building
// and diffing touch contiguous memory. A node's descendants are the nodes
// after it up to its `End`; the top-level nodes are the children of the host
// element. Written by HtmlBuilder, read by the renderer and by tests.
#include "platform/ui/ui_event.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace quorvel::platform {

class Component;

enum class NodeKind : std::uint8_t { Element, Text, Markup };

struct VAttribute {
    QString Name;
    QString Value;
};

struct VEvent {
    QString Type;
    std::uint32_t Handler;  // index into RenderTree::Handlers
};

struct VNode {
    NodeKind Kind = NodeKind::Element;
    bool HasValue = false;    // the `value` DOM property is rendered
    std::int8_t Checked = -1; // the `checked` DOM property: -1 not rendered, 0, 1
    QString Name;             // element tag, text content, or trusted markup
    QString Value;
    std::uint32_t End = 0;
    std::uint32_t AttributesBegin = 0, AttributesEnd = 0;
    std::uint32_t EventsBegin = 0, EventsEnd = 0;
};

// A handler registered by one render, owned weakly by the component that
// rendered it: a destroyed component's handlers are never called.
struct EventHandler {
    std::weak_ptr<Component> Owner;
    std::function<void(const UiEvent&)> Sync;
    std::function<QCoro::Task<>(const UiEvent&)> Async;
};

class RenderTree {
public:
    std::vector<VNode> Nodes;
    std::vector<VAttribute> Attributes;
    std::vector<VEvent> Events;
    std::vector<EventHandler> Handlers;
    // Node ids given by the renderer's diff; parallel to Nodes once diffed.
    std::vector<std::uint32_t> Ids;

    void Clear();
    // Keeps capacity from a previous tree of the same page: fewer allocations.
    void ReserveLike(const RenderTree& other);

    std::span<const VAttribute> AttributesOf(std::uint32_t node) const;
    std::span<const VEvent> EventsOf(std::uint32_t node) const;
    // The attribute's value, or null when the element does not carry it.
    const QString* Attribute(std::uint32_t node, QStringView name) const;
    // The handler of `type` on the node, or null.
    const EventHandler* Handler(std::uint32_t node, QStringView type) const;
    // Index of the node with the given id, or npos.
    std::uint32_t IndexOfId(std::uint32_t id) const;
    // The concatenated text of the node's descendant text nodes.
    QString TextContent(std::uint32_t node) const;

    static constexpr std::uint32_t npos = 0xffffffffu;
};

}  // namespace quorvel::platform
