#include "app/app_menu_commands.h"

namespace quorvel {

MenuCommandEvent AppMenuCommands::AboutRequested;
MenuCommandEvent AppMenuCommands::UpdateCheckRequested;

void AppMenuCommands::RequestAbout() { AboutRequested.Raise(); }

void AppMenuCommands::RequestUpdateCheck() { UpdateCheckRequested.Raise(); }

}  // namespace quorvel
