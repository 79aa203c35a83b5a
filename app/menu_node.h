#pragma once
// The menu bar as plain data: menus and actions that a menu builder edits and
// a menu bar view shows. Needs no display, so menu building is testable alone.
#include <QKeySequence>
#include <QString>

#include <functional>
#include <vector>

namespace quorvel {

enum class MenuOptions { None = 0, DisplayInline = 1 };

struct MenuNode {
    enum class Kind { Action, Menu };

    static MenuNode Action(QString title, QString identifier, std::function<void()> handler,
                           QKeySequence shortcut = {});
    static MenuNode Menu(QString title, QString identifier, MenuOptions options,
                         std::vector<MenuNode> children);

    Kind kind = Kind::Action;
    QString title;  // "&" marks the access key (Alt+key on the menu bar), "&&" a plain "&"
    QString identifier;
    MenuOptions options = MenuOptions::None;
    std::function<void()> handler;   // actions only
    QKeySequence shortcut;           // actions only; only the platform's own items have one
    std::vector<MenuNode> children;  // menus only
};

}  // namespace quorvel
