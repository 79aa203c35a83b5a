/*
 * Tests how AppDelegate reshapes a standard menu bar and what its menu items do when chosen. Most
 * tests make a fresh builder, let BuildMenu change it in place and compare a text outline of the
 * result; identifiers and exact option values, which the outline leaves out, are checked
 * separately. The command events are shared by the whole program, so a test that subscribes has to
 * unsubscribe before its local handlers go away.
 */
#include "app/app_delegate.h"
#include "app/app_menu_commands.h"
#include "app/standard_menu_bar.h"
#include "base/errors.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Titles of a menu level with inline sections as "[title: items]"; enough to
// compare whole structures in one assertion.
std::vector<std::string> Outline(const std::vector<MenuNode>& nodes) {
    std::vector<std::string> lines;
    for (const auto& node : nodes) {
        std::string line = node.title.toStdString();
        if (node.kind == MenuNode::Kind::Menu) {
            line = "[" + line + (node.options == MenuOptions::DisplayInline ? " inline" : "") + ":";
            // Each child adds a space and its own outline, so an untitled inline section with the
            // items A and B reads "[ inline: A B]".
            for (const auto& child : Outline(node.children)) line += " " + child;
            line += "]";
        }
        lines.push_back(line);
    }
    return lines;
}

// The callback handed to the menu bar does nothing, so a test can build the menus without side
// effects.
MenuBuilder StandardBuilder(MenuSystem system) {
    return MenuBuilder(system, StandardMenuBar(QStringLiteral("Quorvel"), [] {}));
}

// Searches this one level, not the children. The result refers into `nodes`, which must outlive
// it; a missing identifier throws, so the test fails with its name.
const MenuNode& FindByIdentifier(const std::vector<MenuNode>& nodes, const QString& identifier) {
    for (const auto& node : nodes) {
        if (node.identifier == identifier) return node;
    }
    throw std::out_of_range("no node " + identifier.toStdString());
}

TEST(AppMenuTest, BuildKeepsOnlyTheApplicationAndHelpMenus) {
    auto builder = StandardBuilder(MenuSystem::Main);
    AppDelegate().BuildMenu(builder);
    EXPECT_THAT(Outline(builder.Menus()),
                ElementsAre("[&Quorvel: [ inline: Check for &Updates…] &Quit Quorvel]",
                            "[&Help: &About Quorvel &Support]"));

    const auto& application = builder.Menus().front();
    const auto& section = application.children.front();
    EXPECT_EQ(section.kind, MenuNode::Kind::Menu);
    EXPECT_TRUE(section.title.isEmpty());
    EXPECT_FALSE(section.identifier.isEmpty());
    // The outline above already shows this section as DisplayInline; the cast also pins that
    // option's numeric value to 1.
    EXPECT_EQ(static_cast<int>(section.options), 1);

    const auto& help = builder.Menus().back();
    EXPECT_EQ(help.identifier, AppDelegate::GetMenuIdentifier(MenuIdentifier::Help));
    EXPECT_EQ(help.options, MenuOptions::None);
}

TEST(AppMenuTest, EveryBuildFromAFreshMenuGivesTheSameMenu) {
    auto first = StandardBuilder(MenuSystem::Main);
    auto second = StandardBuilder(MenuSystem::Main);
    // One delegate serves both builds, so anything it carried over from the first would show as a
    // difference in the second.
    AppDelegate delegate;
    delegate.BuildMenu(first);
    delegate.BuildMenu(second);
    EXPECT_EQ(Outline(first.Menus()), Outline(second.Menus()));
    // Compared on its own because Outline does not print identifiers: one generated anew for each
    // build would pass the check above.
    EXPECT_EQ(first.Menus().front().children.front().identifier,
              second.Menus().front().children.front().identifier);
}

TEST(AppMenuTest, OtherMenuSystemsStayAsThePlatformBuiltThem) {
    auto builder = StandardBuilder(MenuSystem::Context);
    // Taken before the call, as BuildMenu changes the builder in place.
    const auto before = Outline(builder.Menus());
    AppDelegate().BuildMenu(builder);
    EXPECT_EQ(Outline(builder.Menus()), before);
}

TEST(AppMenuTest, ActionsRaiseTheirCommandsOnlyWhenSomeoneListens) {
    auto builder = StandardBuilder(MenuSystem::Main);
    AppDelegate().BuildMenu(builder);
    // The path runs from the application menu to its inline section, and from there to the
    // section's first action.
    const auto& update = builder.Menus().front().children.front().children.front();
    const auto& about = FindByIdentifier(builder.Menus().back().children, "quorvel.action.about");

    // Nobody listens: nothing happens now, and nothing later either.
    update.handler();
    about.handler();

    std::vector<std::string> calls;
    platform::NotificationHandler onAbout([&] { calls.push_back("about"); });
    platform::NotificationHandler onUpdate([&] { calls.push_back("update"); });
    AppMenuCommands::AboutRequested.Subscribe(onAbout);
    AppMenuCommands::UpdateCheckRequested.Subscribe(onUpdate);
    // Checked after subscribing but before the next request: a request that had been queued while
    // nobody listened would show up here.
    EXPECT_THAT(calls, IsEmpty());
    update.handler();
    about.handler();
    // The handlers refer to the local `calls`, so they must leave the shared events before this
    // test returns.
    AppMenuCommands::AboutRequested.Unsubscribe(onAbout);
    AppMenuCommands::UpdateCheckRequested.Unsubscribe(onUpdate);
    EXPECT_THAT(calls, ElementsAre("update", "about"));
}

TEST(AppMenuTest, MenuIdentifiersAreDistinctPlatformConstants) {
    // Listed by hand: a new enumerator is not tested until it is added here.
    const MenuIdentifier all[] = {MenuIdentifier::Application, MenuIdentifier::File, MenuIdentifier::Edit,
                                  MenuIdentifier::Format,      MenuIdentifier::View, MenuIdentifier::Window,
                                  MenuIdentifier::Help};
    std::vector<QString> texts;
    for (const auto identifier : all) {
        const auto text = AppDelegate::GetMenuIdentifier(identifier);
        EXPECT_FALSE(text.isEmpty());
        // Each text is compared with those before it, which covers every pair once.
        EXPECT_THAT(texts, ::testing::Not(::testing::Contains(text)));
        texts.push_back(text);
    }
}

TEST(AppMenuTest, IdentifierWithoutAConstantIsAnErrorNamingIt) {
    try {
        // The cast makes a value that none of the enumerators listed in the test above is expected
        // to have.
        AppDelegate::GetMenuIdentifier(static_cast<MenuIdentifier>(99));
        FAIL() << "no error";
    } catch (const InvalidOperation& error) {
        const std::string message = error.what();
        EXPECT_THAT(message, ::testing::HasSubstr("99"));
        // The fixed wording must be 32 bytes long, so with the two digits of 99 the message has
        // 34. Rewording it means changing this number.
        EXPECT_EQ(message.size(), 32 + std::string("99").size());
    }
}

TEST(AppMenuTest, MissingHelpMenuFailsTheBuildButKeepsEarlierChanges) {
    auto menus = StandardMenuBar(QStringLiteral("Quorvel"), [] {});
    // Relies on Help being the last menu of the standard bar.
    menus.pop_back();  // Help
    MenuBuilder builder(MenuSystem::Main, std::move(menus));
    EXPECT_THROW(AppDelegate().BuildMenu(builder), InvalidOperation);
    // The failed build is not rolled back: the update section is already in and the other menus
    // are already gone, so both steps must come before the one that needs Help.
    EXPECT_THAT(Outline(builder.Menus()),
                ElementsAre("[&Quorvel: [ inline: Check for &Updates…] &Quit Quorvel]"));
}

}  // namespace
}  // namespace quorvel
