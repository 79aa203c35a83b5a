#pragma once
// Minimal page at the start-up address until the start-up page exists: a
// heading and a button on to the workspace, in StartupLayout.
#include "platform/ui/component.h"
#include "platform/ui/page_services.h"

namespace quorvel::components::pages {

class StartupStandIn : public platform::Component {
public:
    explicit StartupStandIn(const platform::PageServices& page);

    void Render(platform::HtmlBuilder& html) override;
    std::optional<std::type_index> LayoutType() const override;
    void Continue();

private:
    platform::NavigationManager& navigation_;
};

}  // namespace quorvel::components::pages
