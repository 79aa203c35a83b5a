/*
 * Turns plain static calls, which a menu action can hold, into raises of two events shared by the
 * process.
 */
#include "app/app_menu_commands.h"

namespace quorvel {

platform::Notification AppMenuCommands::AboutRequested;
platform::Notification AppMenuCommands::UpdateCheckRequested;

void AppMenuCommands::RequestAbout() { AboutRequested.Raise(); }

void AppMenuCommands::RequestUpdateCheck() { UpdateCheckRequested.Raise(); }

}  // namespace quorvel
