#include "app/dark_look.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProxyStyle>
#include <QStyle>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace quorvel {
namespace {

// WCAG 2 relative luminance and contrast ratio.
double Luminance(const QColor& color) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
    const double first = Luminance(a);
    const double second = Luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

TEST(DarkLookTest, EveryTextIsReadableOnWhatItIsDrawnOn) {
    const auto palette = DarkPalette();
    const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
        {QPalette::WindowText, QPalette::Window},  {QPalette::Text, QPalette::Base},
        {QPalette::Text, QPalette::Window},        {QPalette::Text, QPalette::AlternateBase},
        {QPalette::ButtonText, QPalette::Button},  {QPalette::ToolTipText, QPalette::ToolTipBase},
        {QPalette::HighlightedText, QPalette::Highlight}, {QPalette::PlaceholderText, QPalette::Base},
    };
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (const auto& [text, background] : pairs) {
            if (group == QPalette::Disabled && background == QPalette::Highlight) continue;  // never drawn
            SCOPED_TRACE(testing::Message() << "group " << group << ", text " << text << " on " << background);
            EXPECT_GE(Contrast(palette.color(group, text), palette.color(group, background)), 4.5);
        }
    }
    EXPECT_EQ(palette.color(QPalette::Window), QColor(32, 32, 32));
}

TEST(DarkLookTest, AppliesToTheApplicationAndItsTooltips) {
    ApplyDarkLook();
    auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->baseStyle()->name().toLower(), "fusion");
    EXPECT_TRUE(style->styleHint(QStyle::SH_MenuBar_AltKeyNavigation)) << "Alt alone enters the menu bar";
    EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), DarkPalette().color(QPalette::WindowText));
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), DarkPalette().color(QPalette::ToolTipBase));
}

}  // namespace
}  // namespace quorvel
