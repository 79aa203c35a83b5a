/*
 * Renders the frames around the contract pages and builds the route table that joins layouts,
 * pages and addresses. The two layouts write the same markup except for their data-layout value,
 * by which a test can tell which one is in use. Pages come from factories, and a page that names
 * no layout of its own gets the main one.
 */
#include "contract_layouts.h"

#include "platform/ui/html_builder.h"

namespace quorvel::test {

void MainTestLayout::Render(platform::HtmlBuilder& html) {
    html.Open("div").Attr("class", "frame").Attr("data-layout", "main");
    RenderBody(html);
    html.Close();
}

QCoro::Task<> MainTestLayout::DisposeAsync() {
    disposed_ = true;
    co_return;
}

void OtherTestLayout::Render(platform::HtmlBuilder& html) {
    html.Open("div").Attr("class", "frame").Attr("data-layout", "other");
    RenderBody(html);
    html.Close();
}

void NotFoundPage::Render(platform::HtmlBuilder& html) {
    html.Open("h1").Attr("id", "not-found").Text("Nothing here").Close();
}

// The page factories keep references to the navigation manager and the script runtime, so both
// must outlive the returned table and its pages. The error log is shared by ownership instead.
platform::RouteTable ContractRoutes(platform::NavigationManager& navigation, platform::IJSRuntime& js,
                                    std::shared_ptr<ErrorLog> errors, bool ticking) {
    platform::RouteTable routes;
    routes.AddLayout<MainTestLayout>([] { return std::make_shared<MainTestLayout>(); })
        .AddLayout<OtherTestLayout>([] { return std::make_shared<OtherTestLayout>(); })
        .SetDefaultLayout<MainTestLayout>()
        .AddPage("/", [&navigation, &js, errors, ticking] {
            // A new page is made on each call, so its counters and form values start afresh.
            return std::make_shared<ContractPage>(navigation, js, errors, ticking);
        })
        .AddPage("/second", [&navigation] { return std::make_shared<SecondPage>(navigation); })
        .SetNotFound([] { return std::make_shared<NotFoundPage>(); })
        .SetFocusSelector("h1");
    return routes;
}

}  // namespace quorvel::test
