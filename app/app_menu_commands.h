#pragma once
// The menu's update-check and About commands, as process-wide events that the
// main layout listens to while it exists. A raise with no subscriber is lost.
#include "app/menu_command_event.h"

namespace quorvel {

class AppMenuCommands {
public:
    AppMenuCommands() = delete;

    static MenuCommandEvent AboutRequested;
    static MenuCommandEvent UpdateCheckRequested;

    static void RequestAbout();
    static void RequestUpdateCheck();
};

}  // namespace quorvel
