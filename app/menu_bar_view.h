#pragma once
// Shows a menu model in a Qt menu bar. Inline sections show their items in
// the parent menu between separators. Main thread only.
#include "app/menu_node.h"

#include <vector>

class QMenuBar;

namespace quorvel {

// Adds `menus` to an empty menu bar; the bar owns what is made. F10 then
// opens the first menu (OpenFirstMenu), and Alt with a title's access key its menu.
void ShowMenuBar(const std::vector<MenuNode>& menus, QMenuBar& bar);

// Opens the bar's first menu with its first item selected, for the keyboard.
void OpenFirstMenu(QMenuBar& bar);

}  // namespace quorvel
