#include "app/dark_look.h"

#include "app/main_page.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QStyleFactory>
#include <QToolTip>

namespace quorvel {
namespace {

const QColor Text{235, 235, 235};
// Disabled labels stay readable (4.5:1 even on buttons).
const QColor DisabledText{160, 160, 160};
// Fields and lists: a step lighter than the page, so they read as fields.
const QColor FieldBackground{44, 44, 44};
const QColor ButtonBackground{52, 52, 52};
// Dark enough for light text (8:1), distinct from the page.
const QColor Highlight{38, 79, 120};

// Fusion as other desktops have it for the keyboard: Alt alone puts the menu
// bar in keyboard mode (Fusion leaves that to Windows), and the menu chosen
// there shows highlighted (Fusion highlights a menu only while it is open).
class DesktopStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_MenuBar_AltKeyNavigation) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_MenuBarItem && (option->state & State_Selected)) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                QStyleOptionMenuItem highlighted(*item);
                highlighted.state |= State_Sunken;
                QProxyStyle::drawControl(element, &highlighted, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

}  // namespace

QPalette DarkPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, PageBackgroundColor);
    palette.setColor(QPalette::WindowText, Text);
    palette.setColor(QPalette::Base, FieldBackground);
    palette.setColor(QPalette::AlternateBase, PageBackgroundColor);
    palette.setColor(QPalette::Text, Text);
    palette.setColor(QPalette::PlaceholderText, DisabledText);
    palette.setColor(QPalette::Button, ButtonBackground);
    palette.setColor(QPalette::ButtonText, Text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, FieldBackground);
    palette.setColor(QPalette::ToolTipText, Text);
    palette.setColor(QPalette::Highlight, Highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(120, 180, 255));
    palette.setColor(QPalette::LinkVisited, QColor(190, 150, 255));
    palette.setColor(QPalette::Light, QColor(70, 70, 70));
    palette.setColor(QPalette::Midlight, QColor(60, 60, 60));
    palette.setColor(QPalette::Mid, QColor(40, 40, 40));
    palette.setColor(QPalette::Dark, QColor(20, 20, 20));
    palette.setColor(QPalette::Shadow, Qt::black);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        palette.setColor(QPalette::Disabled, role, DisabledText);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(60, 60, 60));
    return palette;
}

void ApplyDarkLook() {
    QApplication::setStyle(new DesktopStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    const auto palette = DarkPalette();
    QApplication::setPalette(palette);
    QToolTip::setPalette(palette);
}

}  // namespace quorvel
