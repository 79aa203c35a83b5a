#pragma once
// The page for an address that matches no route.
#include "platform/ui/component.h"

namespace quorvel::components::pages {

class NotFound : public platform::Component {
public:
    void Render(platform::HtmlBuilder& html) override;
};

}  // namespace quorvel::components::pages
