#pragma once
// The frame of the start-up page: the same as MainLayout's, but it does not
// listen to the menu, so menu commands during start-up are dropped.
#include "platform/ui/layout_component.h"

namespace quorvel::components::layout {

class StartupLayout : public platform::LayoutComponent {
public:
    static constexpr auto Marker = "data-startup-layout";

    void Render(platform::HtmlBuilder& html) override;
};

}  // namespace quorvel::components::layout
