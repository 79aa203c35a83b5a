/*
 * Walks the flat tree recursively and appends HTML to one string. Write handles a node with its
 * subtree; one ToHtml calls it for a single node, the other for each top-level node. Text and
 * values go through EscapeHtml, while Markup nodes are copied as they are.
 */
#include "platform/ui/html_serializer.h"

namespace quorvel::platform {
namespace {

bool IsVoid(const QString& tag) {
    static const QStringList voids{"area", "base", "br", "col", "embed", "hr", "img", "input",
                                   "link", "meta", "source", "track", "wbr"};
    return voids.contains(tag, Qt::CaseInsensitive);
}

void Write(const RenderTree& tree, std::uint32_t index, QString& out) {
    const auto& node = tree.Nodes[index];
    if (node.Kind == NodeKind::Text) {
        out += EscapeHtml(node.Name);
        return;
    }
    if (node.Kind == NodeKind::Markup) {
        out += node.Name;
        return;
    }
    const bool textarea = node.Name.compare(u"textarea", Qt::CaseInsensitive) == 0;
    out += u'<' + node.Name;
    const auto attribute = [&out](QStringView name, QStringView value) {
        out += u' ';
        out += name;
        // An empty value writes the bare name, which HTML reads as an empty string: disabled
        // rather than disabled="".
        if (value.isEmpty()) return;
        out += u"=\"";
        out += EscapeHtml(value);
        out += u'"';
    };
    for (const auto& a : tree.AttributesOf(index)) attribute(a.Name, a.Value);
    if (node.HasValue && !textarea) attribute(u"value", node.Value);
    if (node.Checked == 1) attribute(u"checked", {});
    out += u'>';
    // Void elements have no content or end tag, so any children in the tree are not written.
    if (IsVoid(node.Name)) return;
    if (node.HasValue && textarea) out += EscapeHtml(node.Value);
    // Jumping to a child's End skips its descendants, which the recursive call has dealt with: a
    // child at 1 with End 4 is followed by 4.
    for (auto child = index + 1; child < node.End; child = tree.Nodes[child].End) Write(tree, child, out);
    out += u"</";
    out += node.Name;
    out += u'>';
}

}  // namespace

QString EscapeHtml(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'"': out += u"&quot;"; break;
        case u'\'': out += u"&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

QString ToHtml(const RenderTree& tree, std::uint32_t node) {
    QString out;
    Write(tree, node, out);
    return out;
}

QString ToHtml(const RenderTree& tree) {
    QString out;
    for (std::uint32_t i = 0; i < tree.Nodes.size(); i = tree.Nodes[i].End) Write(tree, i, out);
    return out;
}

}  // namespace quorvel::platform
