/*
 * Ties each route to a factory for its page and each layout type to a factory of its own, then
 * adds the fallback page and the focus selector. Nothing is constructed here but the table: the
 * lambdas are only stored, and each call of one makes a new object.
 */
#include "app/routes.h"

#include "app/app_menu_commands.h"
#include "app/components/about.h"
#include "app/components/main_layout.h"
#include "app/components/not_found.h"
#include "app/components/page_routes.h"
#include "app/components/startup_layout.h"
#include "app/components/transcribe.h"
#include "app/startup/startup.h"
#include "app/startup/updates.h"

namespace quorvel::components {

platform::RouteTable Routes::Table(const platform::PageServices& page) {
    using namespace layout;
    using namespace pages;
    platform::RouteTable routes;
    // The capturing lambdas hold `page` by reference, so copying or moving the table still leaves
    // it tied to that one object.
    routes
        .AddLayout<MainLayout>([&page] {
            return std::make_shared<MainLayout>(page.Navigation, AppMenuCommands::AboutRequested,
                                                AppMenuCommands::UpdateCheckRequested);
        })
        .AddLayout<StartupLayout>([] { return std::make_shared<StartupLayout>(); })
        .SetDefaultLayout<MainLayout>()
        .AddPage(StartupRoute, [&page] { return std::make_shared<Startup>(page); })
        .AddPage(WorkspaceRoute, [&page] { return std::make_shared<Transcribe>(page); })
        .AddPage(AboutRoute, [&page] { return std::make_shared<About>(page); })
        .AddPage(UpdatesRoute, [&page] { return std::make_shared<Updates>(page); })
        .SetNotFound([] { return std::make_shared<NotFound>(); })
        .SetFocusSelector(FocusSelector);
    return routes;
}

}  // namespace quorvel::components
