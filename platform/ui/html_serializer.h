#pragma once
// Writes a render tree as HTML text, escaped: for test assertions, logs and
// snapshots. The web view never receives HTML text; it gets patches.
// The `value` and `checked` properties appear as attributes (a textarea's
// value as its content).
#include "platform/ui/render_tree.h"

namespace quorvel::platform {

QString ToHtml(const RenderTree& tree);
// Only the subtree of one node.
QString ToHtml(const RenderTree& tree, std::uint32_t node);
QString EscapeHtml(QStringView text);

}  // namespace quorvel::platform
