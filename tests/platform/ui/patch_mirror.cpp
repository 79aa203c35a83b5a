/*
 * Rebuilds a page from JSON patches and prints it as canonical text, so a patched mirror can be
 * compared with a render tree. Apply runs the operations in order, Find resolves each target id
 * through byId_, and Build turns the spec in an insert into nodes and registers them there. Nodes
 * are owned by their parent's Children; byId_ and Parent only point. Both Dump overloads end in
 * DumpNode, the one for a render tree after converting it to the same Node form.
 */
#include "patch_mirror.h"

#include <QJsonDocument>

#include <algorithm>
#include <stdexcept>

namespace quorvel::platform::test {

// A spec is an array by position: kind, id, name, attributes, events, value, checked, children.
// Kinds other than 0 use only the first three. Parent stays null on return, because only the
// caller knows where the node goes.
std::shared_ptr<PatchMirror::Node> PatchMirror::Build(const QJsonArray& spec) {
    auto node = std::make_shared<Node>();
    node->Kind = spec[0].toInt();
    node->Id = static_cast<std::uint32_t>(spec[1].toDouble());
    node->Name = spec[2].toString();
    byId_[node->Id] = node.get();
    if (node->Kind != 0) return node;
    const auto attributes = spec[3].toArray();
    // Names and values alternate in one flat list, so ["id","a","class","b"] gives two attributes.
    for (int i = 0; i + 1 < attributes.size(); i += 2) node->Attributes[attributes[i].toString()] = attributes[i + 1].toString();
    for (const auto& type : spec[4].toArray()) node->Events << type.toString();
    // Null means the node has no value property, which differs from an empty string: DumpNode
    // prints " value=" for the latter and nothing for the former.
    if (!spec[5].isNull()) node->Value = spec[5].toString();
    node->Checked = spec[6].toInt();
    for (const auto& child : spec[7].toArray()) {
        auto built = Build(child.toArray());
        built->Parent = node.get();
        node->Children.push_back(built);
    }
    return node;
}

PatchMirror::Node* PatchMirror::Find(std::uint32_t id) {
    // Id 0 is the host that holds the page; it is never printed, as Dump starts at its children.
    if (id == 0) return &root_;
    auto found = byId_.find(id);
    if (found == byId_.end()) throw std::runtime_error("patch names unknown node " + std::to_string(id));
    return found->second;
}

void PatchMirror::Apply(const QString& patch) {
    QJsonParseError error;
    const auto ops = QJsonDocument::fromJson(patch.toUtf8(), &error).array();
    // A failed parse yields an empty array, so nothing has been applied when this throws.
    if (error.error != QJsonParseError::NoError) throw std::runtime_error("patch is not JSON: " + patch.toStdString());
    for (const auto& value : ops) {
        const auto op = value.toArray();
        const auto code = op[0].toString();
        auto* target = Find(static_cast<std::uint32_t>(op[1].toDouble()));
        if (code == u"n") {
            auto node = Build(op[3].toArray());
            node->Parent = target;
            auto& siblings = target->Children;
            const auto before = static_cast<std::uint32_t>(op[2].toDouble());
            // Id 0 here means append. With children 2 and 5, "before 5" puts the new node between
            // them.
            auto at = before == 0 ? siblings.end()
                                  : std::find_if(siblings.begin(), siblings.end(), [&](auto& s) { return s->Id == before; });
            if (before != 0 && at == siblings.end()) throw std::runtime_error("insert before a node that is not a child");
            siblings.insert(at, node);
        } else if (code == u"d") {
            auto& siblings = target->Parent->Children;
            std::erase_if(siblings, [&](auto& s) { return s.get() == target; });
        } else if (code == u"t") {
            target->Name = op[2].toString();
        } else if (code == u"a") {
            target->Attributes[op[2].toString()] = op[3].toString();
        } else if (code == u"r") {
            target->Attributes.erase(op[2].toString());
        } else if (code == u"v") {
            target->Value = op[2].toString();
        } else if (code == u"c") {
            // This operation carries a boolean, while a spec carries a number, which leaves room
            // for -1 as "no checked property".
            target->Checked = op[2].toBool() ? 1 : 0;
        } else if (code == u"e") {
            target->Events << op[2].toString();
        } else if (code == u"x") {
            target->Events.removeAll(op[2].toString());
        } else {
            throw std::runtime_error("unknown operation " + code.toStdString());
        }
    }
}

void PatchMirror::DumpNode(const Node& node, QString& out) {
    out += QStringLiteral("(%1#%2 %3").arg(node.Kind).arg(node.Id).arg(node.Name);
    for (const auto& [name, value] : node.Attributes) out += QStringLiteral(" %1=%2").arg(name, value);
    // Sorted in a copy, since added events go to the end of the list and the order of handlers
    // must not count as a difference.
    auto events = node.Events;
    events.sort();
    if (!events.isEmpty()) out += QStringLiteral(" on:") + events.join(u',');
    if (node.Value) out += QStringLiteral(" value=") + *node.Value;
    if (node.Checked >= 0) out += QStringLiteral(" checked=%1").arg(node.Checked);
    for (const auto& child : node.Children) DumpNode(*child, out);
    out += u')';
}

QString PatchMirror::Dump() const {
    QString out;
    for (const auto& child : root_.Children) DumpNode(*child, out);
    return out;
}

QString PatchMirror::Dump(const RenderTree& tree) {
    // Convert to mirror nodes: one canonical form for both sides.
    std::function<std::shared_ptr<Node>(std::uint32_t)> convert = [&](std::uint32_t i) {
        const auto& v = tree.Nodes[i];
        auto node = std::make_shared<Node>();
        node->Kind = static_cast<int>(v.Kind);
        node->Id = tree.Ids[i];
        node->Name = v.Name;
        if (v.Kind == NodeKind::Element) {
            for (const auto& a : tree.AttributesOf(i)) node->Attributes[a.Name] = a.Value;
            for (const auto& e : tree.EventsOf(i)) node->Events << e.Type;
            if (v.HasValue) node->Value = v.Value;
            node->Checked = v.Checked;
            // End is the index just past a node's subtree, so this step visits direct children
            // only. If child 1 has End 3, the next child is 3 and node 2 is left to the recursive
            // call.
            for (auto c = i + 1; c < v.End; c = tree.Nodes[c].End) node->Children.push_back(convert(c));
        }
        return node;
    };
    QString out;
    for (std::uint32_t i = 0; i < tree.Nodes.size(); i = tree.Nodes[i].End) DumpNode(*convert(i), out);
    return out;
}

}  // namespace quorvel::platform::test
