#pragma once
// Applies patches the way the bridge script does, to a plain tree, so tests
// can check that a diff turns the old page into the new one exactly.
#include "platform/ui/render_tree.h"

#include <QJsonArray>

#include <map>
#include <memory>
#include <vector>

namespace quorvel::platform::test {

class PatchMirror {
public:
    void Apply(const QString& patch);
    // Canonical text of the mirror: ids, tags, sorted attributes, value and
    // checked properties, delegated events.
    QString Dump() const;
    // The same canonical text for a diffed render tree.
    static QString Dump(const RenderTree& tree);

private:
    struct Node {
        int Kind = 0;
        std::uint32_t Id = 0;
        QString Name;
        std::map<QString, QString> Attributes;
        QStringList Events;
        std::optional<QString> Value;
        int Checked = -1;
        std::vector<std::shared_ptr<Node>> Children;
        Node* Parent = nullptr;
    };
    std::shared_ptr<Node> Build(const QJsonArray& spec);
    Node* Find(std::uint32_t id);
    static void DumpNode(const Node& node, QString& out);

    Node root_;
    std::map<std::uint32_t, Node*> byId_;
};

}  // namespace quorvel::platform::test
