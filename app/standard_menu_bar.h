#pragma once
// The menu bar the platform builds before the application delegate edits it:
// the application menu (with Quit on Ctrl+Q), then File, Edit, Format, View, Window, Help.
#include "app/menu_node.h"

#include <functional>
#include <vector>

namespace quorvel {

std::vector<MenuNode> StandardMenuBar(const QString& applicationName, std::function<void()> quit);

}  // namespace quorvel
