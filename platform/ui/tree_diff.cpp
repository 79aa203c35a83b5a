/*
 * Compares two renders and writes the difference as a JSON array of operations, each a short code,
 * a node id and its data. Both trees are flat lists in which a node's descendants follow it and
 * End is the index after the last of them. The walk also fills in next's ids: a matched node keeps
 * its old id, an inserted one takes a new id from the caller's counter. Operations refer to nodes
 * as earlier ones left them, so their order matters.
 */
#include "platform/ui/tree_diff.h"

#include "platform/ui/json_text.h"

namespace quorvel::platform {
namespace {

// Literals and unchanged values share their data with the previous render:
// comparing the pointer first saves most character comparisons.
bool Same(const QString& a, const QString& b) {
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

class Differ {
public:
    Differ(const RenderTree& previous, RenderTree& next, std::uint32_t& nextId)
        : old_(previous), new_(next), nextId_(nextId) {
        new_.Ids.assign(new_.Nodes.size(), 0);
    }

    QString Run() {
        out_ = QStringLiteral("[");
        Children(0, static_cast<std::uint32_t>(old_.Nodes.size()), 0, static_cast<std::uint32_t>(new_.Nodes.size()), 0);
        out_ += u']';
        // out_ is moved away, so a Differ is good for one Run.
        return std::move(out_);
    }

private:
    // Pairs siblings by position, without keys. Old A, B against new X, A, B, all of one kind and
    // tag, patches A into X and B into A, then inserts one node at the end.
    void Children(std::uint32_t o, std::uint32_t oldEnd, std::uint32_t n, std::uint32_t newEnd, std::uint32_t parentId) {
        while (o < oldEnd && n < newEnd) {
            Node(o, n, parentId);
            o = old_.Nodes[o].End;
            n = new_.Nodes[n].End;
        }
        // At most one of these loops has work. The renderer's ids start at 1, so a beforeId of 0
        // names no node: the new one goes last in its parent.
        for (; n < newEnd; n = new_.Nodes[n].End) Insert(parentId, 0, n);
        for (; o < oldEnd; o = old_.Nodes[o].End) Remove(old_.Ids[o]);
    }

    void Node(std::uint32_t o, std::uint32_t n, std::uint32_t parentId) {
        const auto& a = old_.Nodes[o];
        const auto& b = new_.Nodes[n];
        const auto id = old_.Ids[o];
        // A text node's Name is its content and can be patched in place; a different tag or
        // different markup means a replacement.
        const bool same = a.Kind == b.Kind && (b.Kind == NodeKind::Text || Same(a.Name, b.Name));
        if (!same) {
            // Insert goes first: the old node is the anchor the new one is placed before, so it
            // must still exist.
            Insert(parentId, id, n);
            Remove(id);
            return;
        }
        new_.Ids[n] = id;
        if (b.Kind == NodeKind::Text) {
            if (!Same(a.Name, b.Name)) Op("t", id, [&] { AppendJsonString(out_, b.Name); });
            return;
        }
        // The names were found equal above, so the markup is unchanged.
        if (b.Kind == NodeKind::Markup) return;
        Attributes(o, n, id);
        if (b.HasValue && (!a.HasValue || !Same(a.Value, b.Value))) Op("v", id, [&] { AppendJsonString(out_, b.Value); });
        // A negative Checked means not set: going from 1 to 0 writes false, from 0 to negative
        // writes nothing.
        if (b.Checked >= 0 && b.Checked != a.Checked)
            Op("c", id, [&] { out_ += b.Checked ? u"true" : u"false"; });
        Events(o, n, id);
        Children(o + 1, a.End, n + 1, b.End, id);
    }

    // Order alone is no change. With class and id before, and the same id and a new title after,
    // id is found by the scan and writes nothing, title gives an "a" and class an "r".
    void Attributes(std::uint32_t o, std::uint32_t n, std::uint32_t id) {
        const auto before = old_.AttributesOf(o);
        const auto after = new_.AttributesOf(n);
        for (std::size_t i = 0; i < after.size(); ++i) {
            const auto* previous = Find(before, i, after[i].Name);
            if (!previous || !Same(previous->Value, after[i].Value))
                Op("a", id, [&] {
                    AppendJsonString(out_, after[i].Name);
                    out_ += u',';
                    AppendJsonString(out_, after[i].Value);
                });
        }
        for (std::size_t i = 0; i < before.size(); ++i)
            if (!Find(after, i, before[i].Name)) Op("r", id, [&] { AppendJsonString(out_, before[i].Name); });
    }

    // Just the types are compared. A new handler for the same type needs no operation, since
    // DispatchEvent looks it up in the latest tree.
    void Events(std::uint32_t o, std::uint32_t n, std::uint32_t id) {
        const auto before = old_.EventsOf(o);
        const auto after = new_.EventsOf(n);
        for (std::size_t i = 0; i < after.size(); ++i)
            if (!FindEvent(before, i, after[i].Type)) Op("e", id, [&] { AppendJsonString(out_, after[i].Type); });
        for (std::size_t i = 0; i < before.size(); ++i)
            if (!FindEvent(after, i, before[i].Type)) Op("x", id, [&] { AppendJsonString(out_, before[i].Type); });
    }

    // Lists are short and usually in the same order: try the same place first.
    static const VAttribute* Find(std::span<const VAttribute> list, std::size_t hint, const QString& name) {
        if (hint < list.size() && Same(list[hint].Name, name)) return &list[hint];
        for (const auto& attribute : list)
            if (attribute.Name == name) return &attribute;
        return nullptr;
    }
    static bool FindEvent(std::span<const VEvent> list, std::size_t hint, const QString& type) {
        if (hint < list.size() && Same(list[hint].Type, type)) return true;
        for (const auto& event : list)
            if (event.Type == type) return true;
        return false;
    }

    void Insert(std::uint32_t parentId, std::uint32_t beforeId, std::uint32_t n) {
        Op("n", parentId, [&] {
            AppendJsonNumber(out_, beforeId);
            out_ += u',';
            Serialize(n);
        });
    }

    void Remove(std::uint32_t id) { Op("d", id, [] {}); }

    void Serialize(std::uint32_t n) {
        const auto& node = new_.Nodes[n];
        // The counter belongs to the caller and runs on between renders, so a new node does not
        // take the id of a removed one.
        const auto id = nextId_++;
        new_.Ids[n] = id;
        out_ += u'[';
        // Written as one digit, which needs NodeKind values from 0 to 9.
        out_ += QLatin1Char(static_cast<char>('0' + static_cast<int>(node.Kind)));
        out_ += u',';
        AppendJsonNumber(out_, id);
        out_ += u',';
        AppendJsonString(out_, node.Name);
        // Text and markup stop after the name. An element goes on with a flat list of attribute
        // names and values, the event types, the value or null, the Checked number and the
        // children.
        if (node.Kind == NodeKind::Element) {
            out_ += u",[";
            bool first = true;
            for (const auto& attribute : new_.AttributesOf(n)) {
                if (!first) out_ += u',';
                first = false;
                AppendJsonString(out_, attribute.Name);
                out_ += u',';
                AppendJsonString(out_, attribute.Value);
            }
            out_ += u"],[";
            first = true;
            for (const auto& event : new_.EventsOf(n)) {
                if (!first) out_ += u',';
                first = false;
                AppendJsonString(out_, event.Type);
            }
            out_ += u"],";
            if (node.HasValue)
                AppendJsonString(out_, node.Value);
            else
                out_ += u"null";
            out_ += u',';
            AppendJsonNumber(out_, node.Checked);
            out_ += u",[";
            for (auto child = n + 1; child < node.End; child = new_.Nodes[child].End) {
                if (child != n + 1) out_ += u',';
                Serialize(child);
            }
            out_ += u']';
        }
        out_ += u']';
    }

    // Writes ["t",7,"Hi"], or ["d",7] when body adds nothing and the comma after the id is chopped
    // again. out_ starts as "[", so a size above 1 means an operation came before.
    template <typename Body>
    void Op(const char* code, std::uint32_t id, Body body) {
        if (out_.size() > 1) out_ += u',';
        out_ += u"[\"";
        out_ += QLatin1String(code);
        out_ += u"\",";
        AppendJsonNumber(out_, id);
        const auto mark = out_.size();
        out_ += u',';
        body();
        if (out_.size() == mark + 1) out_.chop(1);
        out_ += u']';
    }

    const RenderTree& old_;
    RenderTree& new_;
    std::uint32_t& nextId_;
    QString out_;
};

}  // namespace

QString TreeDiff::Diff(const RenderTree& previous, RenderTree& next, std::uint32_t& nextId) {
    return Differ(previous, next, nextId).Run();
}

}  // namespace quorvel::platform
