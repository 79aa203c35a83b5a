#pragma once
// The menu's update-check and About commands, as process-wide events that the
// main layout listens to while it exists. A raise with no subscriber is lost.
#include "platform/host/notification.h"

namespace quorvel {

class AppMenuCommands {
public:
    AppMenuCommands() = delete;

    static platform::Notification AboutRequested;
    static platform::Notification UpdateCheckRequested;

    static void RequestAbout();
    static void RequestUpdateCheck();
};

}  // namespace quorvel
