#include "app/menu_bar_view.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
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

// Alt alone puts Qt's menu bar in keyboard mode, but the bar learns of the
// press from the window only, and the web view keeps its key events: the
// relay shows the window the Alt presses of the widgets inside it.
class AltPressRelay : public QObject {
public:
    explicit AltPressRelay(QMenuBar& bar) : QObject(&bar), bar_(bar) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* window = bar_.window();
        auto* widget = qobject_cast<QWidget*>(watched);
        if (key->key() == Qt::Key_Alt && key->modifiers() == Qt::AltModifier && widget && widget != window &&
            widget->window() == window) {
            // The event's own modifiers: modifiers() adds the Alt being pressed.
            QKeyEvent copy(QEvent::ShortcutOverride, key->key(), key->QInputEvent::modifiers());
            QCoreApplication::sendEvent(window, &copy);
        }
        return false;
    }

private:
    QMenuBar& bar_;
};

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
    new AltPressRelay(bar);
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
