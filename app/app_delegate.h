#pragma once
// The application delegate: the platform asks it for the application host at
// launch and lets it rebuild the main menu. Main thread only; no state.
#include "app/application_host.h"
#include "app/composition_root.h"
#include "app/menu_builder.h"

#include <QString>

namespace quorvel {

inline constexpr auto SupportUrl = "https://quorvel.example/support";

class AppDelegate {
public:
    // The application host, built once while the application launches.
    ApplicationHost CreateApplicationHost(const ServiceOverrides& overrides = {}) const;

    // Rebuilds the main menu bar: drops File, Edit, Format, View and Window,
    // puts the update check in an untitled section at the top of the
    // application menu and replaces Help with About and Support. Other menu
    // systems are left as the platform built them.
    void BuildMenu(MenuBuilder& builder) const;

    // The platform constant's text for a menu identifier; InvalidOperation
    // for a value the platform has no constant for.
    static QString GetMenuIdentifier(MenuIdentifier identifier);

    // Opens SupportUrl in the system browser without waiting. Never throws:
    // a failure to open is only logged, as nothing in a menu can show it.
    static void OpenSupport() noexcept;
};

}  // namespace quorvel
