/*
 * Edits a tree of menu nodes, finding menus by identifier at any depth. Inserting and replacing
 * share a lookup that throws when no menu matches, while removing an absent menu changes nothing.
 * Action nodes are never matched, even if they carry the same identifier.
 */
#include "app/menu_builder.h"

#include "base/errors.h"

#include <algorithm>

namespace quorvel {
namespace {

// Searches depth first and returns the first match: with File holding Export, followed by Edit,
// the order is File, Export, Edit. The pointer leads into the vectors and holds only until they
// change.
MenuNode* FindMenu(std::vector<MenuNode>& nodes, const QString& identifier) {
    for (auto& node : nodes) {
        if (node.kind != MenuNode::Kind::Menu) continue;
        if (node.identifier == identifier) return &node;
        if (auto* inner = FindMenu(node.children, identifier)) return inner;
    }
    return nullptr;
}

void RemoveMenus(std::vector<MenuNode>& nodes, const QString& identifier) {
    // Erases matches on this level before descending, so only the remaining nodes are searched and
    // duplicates go at every depth.
    std::erase_if(nodes, [&identifier](const MenuNode& node) {
        return node.kind == MenuNode::Kind::Menu && node.identifier == identifier;
    });
    for (auto& node : nodes) RemoveMenus(node.children, identifier);
}

MenuNode& RequireMenu(std::vector<MenuNode>& nodes, const QString& identifier) {
    auto* menu = FindMenu(nodes, identifier);
    if (!menu) throw InvalidOperation("The menu bar has no menu " + identifier.toStdString() + ".");
    return *menu;
}

}  // namespace

std::optional<QString> PlatformMenuIdentifier(MenuIdentifier identifier) {
    switch (identifier) {
        case MenuIdentifier::Application: return QStringLiteral("menu.application");
        case MenuIdentifier::File: return QStringLiteral("menu.file");
        case MenuIdentifier::Edit: return QStringLiteral("menu.edit");
        case MenuIdentifier::Format: return QStringLiteral("menu.format");
        case MenuIdentifier::View: return QStringLiteral("menu.view");
        case MenuIdentifier::Window: return QStringLiteral("menu.window");
        case MenuIdentifier::Help: return QStringLiteral("menu.help");
    }
    // Reached only by a value outside the listed enumerators.
    return std::nullopt;
}

MenuBuilder::MenuBuilder(MenuSystem system, std::vector<MenuNode> menus)
    : system_(system), menus_(std::move(menus)) {}

void MenuBuilder::RemoveMenu(const QString& identifier) { RemoveMenus(menus_, identifier); }

void MenuBuilder::InsertChildAtStartOfMenu(MenuNode child, const QString& parentIdentifier) {
    auto& parent = RequireMenu(menus_, parentIdentifier);
    parent.children.insert(parent.children.begin(), std::move(child));
}

void MenuBuilder::ReplaceMenu(const QString& identifier, MenuNode replacement) {
    // The whole node is overwritten, children and identifier included, so later lookups find it
    // under the replacement's identifier.
    RequireMenu(menus_, identifier) = std::move(replacement);
}

}  // namespace quorvel
