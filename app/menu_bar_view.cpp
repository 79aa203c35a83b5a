#include "app/menu_bar_view.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

namespace quorvel {
namespace {

void AddAction(const MenuNode& node, QWidget& target) {
    auto* action = new QAction(node.title, &target);
    action->setObjectName(node.identifier);
    action->setShortcut(node.shortcut);
    QObject::connect(action, &QAction::triggered, action, [handler = node.handler] { handler(); });
    target.addAction(action);
}

void AddItems(const std::vector<MenuNode>& nodes, QMenu& menu) {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const auto& node = nodes[i];
        if (node.kind == MenuNode::Kind::Action) {
            AddAction(node, menu);
        } else if (node.options == MenuOptions::DisplayInline) {
            if (!menu.isEmpty()) menu.addSeparator();
            AddItems(node.children, menu);
            if (i + 1 < nodes.size()) menu.addSeparator();
        } else {
            auto* submenu = menu.addMenu(node.title);
            submenu->setObjectName(node.identifier);
            AddItems(node.children, *submenu);
        }
    }
}

}  // namespace

void ShowMenuBar(const std::vector<MenuNode>& menus, QMenuBar& bar) {
    for (const auto& node : menus) {
        if (node.kind == MenuNode::Kind::Action) {
            AddAction(node, bar);
            continue;
        }
        auto* menu = bar.addMenu(node.title);
        menu->setObjectName(node.identifier);
        AddItems(node.children, *menu);
    }
    // F10 opens the first menu with its first item selected, as on other desktops.
    new QShortcut(QKeySequence(Qt::Key_F10), &bar, [&bar] { OpenFirstMenu(bar); }, Qt::WindowShortcut);
}

void OpenFirstMenu(QMenuBar& bar) {
    for (auto* action : bar.actions()) {
        auto* menu = action->menu();
        if (!menu || !action->isVisible() || !action->isEnabled()) continue;
        bar.setActiveAction(action);
        for (auto* item : menu->actions()) {
            if (item->isSeparator() || !item->isVisible() || !item->isEnabled()) continue;
            menu->setActiveAction(item);
            break;
        }
        return;
    }
}

}  // namespace quorvel
