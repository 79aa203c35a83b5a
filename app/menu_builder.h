#pragma once
// Edits a menu bar that the platform built first: the menu hook of the
// application delegate receives one and changes it in place.
#include "app/menu_node.h"

#include <optional>
#include <vector>

namespace quorvel {

enum class MenuSystem { Main, Context };

// The platform's menu identifiers; GetMenuIdentifier gives their text values.
enum class MenuIdentifier { Application, File, Edit, Format, View, Window, Help };

// The text of the platform's constant for a menu identifier, if it has one.
std::optional<QString> PlatformMenuIdentifier(MenuIdentifier identifier);

class MenuBuilder {
public:
    MenuBuilder(MenuSystem system, std::vector<MenuNode> menus);

    MenuSystem System() const { return system_; }
    const std::vector<MenuNode>& Menus() const { return menus_; }

    // Removes the menu with this identifier, wherever it is; absent menus are ignored.
    void RemoveMenu(const QString& identifier);
    // InvalidOperation when no menu has the parent's identifier.
    void InsertChildAtStartOfMenu(MenuNode child, const QString& parentIdentifier);
    // InvalidOperation when no menu has the identifier.
    void ReplaceMenu(const QString& identifier, MenuNode replacement);

private:
    MenuSystem system_;
    std::vector<MenuNode> menus_;
};

}  // namespace quorvel
