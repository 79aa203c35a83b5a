/*
 * Builds the starting menu bar as a list of nodes, in the order they are pushed. Only the
 * application menu has an item; the others start empty, ready to be found by identifier and
 * filled.
 */
#include "app/standard_menu_bar.h"

#include "app/menu_builder.h"

namespace quorvel {
namespace {

// The identifier must be one for which PlatformMenuIdentifier has a text, as the result is
// dereferenced directly.
MenuNode EmptyMenu(const QString& title, MenuIdentifier identifier) {
    return MenuNode::Menu(title, *PlatformMenuIdentifier(identifier), MenuOptions::None, {});
}

// The name as menu text: a "&" in it is a character, not an access key.
QString MenuText(QString name) { return name.replace(u'&', QStringLiteral("&&")); }

}  // namespace

std::vector<MenuNode> StandardMenuBar(const QString& applicationName, std::function<void()> quit) {
    std::vector<MenuNode> menus;
    // For the name "A&B" the title is "&A&&B", shown as A&B with access key A, and the item reads
    // "&Quit A&&B". An empty `quit` makes MenuNode::Action throw.
    menus.push_back(MenuNode::Menu(
        QStringLiteral("&") + MenuText(applicationName), *PlatformMenuIdentifier(MenuIdentifier::Application), MenuOptions::None,
        {MenuNode::Action(QStringLiteral("&Quit %1").arg(MenuText(applicationName)), QStringLiteral("action.quit"),
                          std::move(quit), QKeySequence(Qt::CTRL | Qt::Key_Q))}));
    menus.push_back(EmptyMenu(QStringLiteral("&File"), MenuIdentifier::File));
    menus.push_back(EmptyMenu(QStringLiteral("&Edit"), MenuIdentifier::Edit));
    // The access key is O, since File already takes F.
    menus.push_back(EmptyMenu(QStringLiteral("F&ormat"), MenuIdentifier::Format));
    menus.push_back(EmptyMenu(QStringLiteral("&View"), MenuIdentifier::View));
    menus.push_back(EmptyMenu(QStringLiteral("&Window"), MenuIdentifier::Window));
    menus.push_back(EmptyMenu(QStringLiteral("&Help"), MenuIdentifier::Help));
    return menus;
}

}  // namespace quorvel
