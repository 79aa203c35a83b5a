#pragma once
// Positional diff of two render trees into patch operations (JSON text) that
// the bridge script applies. Children are matched by position, as the pages
// expect (no keys). Cost is one pass over both trees plus output for what
// changed.
//
// Patch: a JSON array of operations, each an array:
//   ["n", parentId, beforeId (0 = append), node]  insert a new subtree
//   ["d", id]                                     remove a node
//   ["t", id, text]                               set a text node's text
//   ["a", id, name, value] / ["r", id, name]      set / remove an attribute
//   ["v", id, value] / ["c", id, checked]         write the value / checked property
//   ["e", id, type] / ["x", id, type]             start / stop delegating an event
// node: [0, id, tag, [name, value, ...], [type, ...], value|null, checked(-1|0|1), [children...]]
//     | [1, id, text] | [2, id, trustedHtml]
// The host element has id 0.
#include "platform/ui/render_tree.h"

namespace quorvel::platform {

class TreeDiff {
public:
    // Gives `next` its node ids (a matched node keeps its id, new nodes take
    // fresh ones from `nextId`) and returns the operations as JSON, "[]" when
    // nothing changed.
    static QString Diff(const RenderTree& previous, RenderTree& next, std::uint32_t& nextId);
};

}  // namespace quorvel::platform
