/*
 * Builds the two kinds of menu node, each setting only the fields its kind uses and leaving the
 * others empty.
 */
#include "app/menu_node.h"

#include <stdexcept>

namespace quorvel {

MenuNode MenuNode::Action(QString title, QString identifier, std::function<void()> handler,
                          QKeySequence shortcut) {
    // Calling an empty std::function throws, so a missing handler is refused here, not when the
    // user picks the item.
    if (!handler) throw std::invalid_argument("handler must not be empty");
    return MenuNode{Kind::Action, std::move(title), std::move(identifier), MenuOptions::None,
                    std::move(handler), std::move(shortcut), {}};
}

MenuNode MenuNode::Menu(QString title, QString identifier, MenuOptions options,
                        std::vector<MenuNode> children) {
    return MenuNode{Kind::Menu, std::move(title), std::move(identifier), options, {}, {}, std::move(children)};
}

}  // namespace quorvel
