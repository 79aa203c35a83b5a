#pragma once
// The route table of the component UI: every page with its address and
// layout. MainLayout is the default; the start-up page names StartupLayout.
// After each navigation the first element matching FocusSelector gets focus.
#include "platform/ui/page_services.h"
#include "platform/ui/route_table.h"

namespace quorvel::components {

class Routes {
public:
    Routes() = delete;

    static constexpr auto FocusSelector = "h1";

    // Pages are made on each navigation from `page`, which must outlive the router.
    static platform::RouteTable Table(const platform::PageServices& page);
};

}  // namespace quorvel::components
