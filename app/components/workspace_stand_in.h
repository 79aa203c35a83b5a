#pragma once
// Minimal page at the workspace address until the workspace page exists.
#include "platform/ui/component.h"

namespace quorvel::components::pages {

class WorkspaceStandIn : public platform::Component {
public:
    void Render(platform::HtmlBuilder& html) override;
};

}  // namespace quorvel::components::pages
