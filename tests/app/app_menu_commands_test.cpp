/*
 * Checks that the two menu commands raise separate events, each reaching its own subscriber, and
 * that a request made after unsubscribing reaches nobody.
 */
#include "app/app_menu_commands.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

using ::testing::ElementsAre;

TEST(AppMenuCommandsTest, EachRequestRaisesOnlyItsOwnEvent) {
    std::vector<std::string> calls;
    platform::NotificationHandler about([&] { calls.push_back("about"); });
    platform::NotificationHandler update([&] { calls.push_back("update"); });
    AppMenuCommands::AboutRequested.Subscribe(about);
    AppMenuCommands::UpdateCheckRequested.Subscribe(update);

    AppMenuCommands::RequestAbout();
    AppMenuCommands::RequestUpdateCheck();
    AppMenuCommands::AboutRequested.Unsubscribe(about);
    AppMenuCommands::UpdateCheckRequested.Unsubscribe(update);
    AppMenuCommands::RequestAbout();
    AppMenuCommands::RequestUpdateCheck();

    // Four requests leave two entries: crossed events would swap their order, and a handler still
    // subscribed would add a third.
    EXPECT_THAT(calls, ElementsAre("about", "update"));
}

}  // namespace
}  // namespace quorvel
