#pragma once
// Shows a menu model in a Qt menu bar. Inline sections show their items in
// the parent menu between separators. Main thread only.
#include "app/menu_node.h"

#include <vector>

class QMenuBar;

namespace quorvel {

// Adds `menus` to an empty menu bar; the bar owns what is made.
void ShowMenuBar(const std::vector<MenuNode>& menus, QMenuBar& bar);

}  // namespace quorvel
