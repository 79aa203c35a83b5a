/*
 * Draws a heading and a button whose click navigates to the workspace route. The page holds the
 * navigation manager by reference, so the manager must outlive it.
 */
#include "app/components/startup_stand_in.h"

#include "app/components/page_routes.h"
#include "app/components/startup_layout.h"
#include "platform/ui/html_builder.h"

namespace quorvel::components::pages {

StartupStandIn::StartupStandIn(const platform::PageServices& page) : navigation_(page.Navigation) {}

void StartupStandIn::Render(platform::HtmlBuilder& html) {
    html.Open("div").Attr("class", "stand-in").Attr("data-page", "startup");
    html.Markup(platform::TrustedMarkup("<h1 tabindex=\"-1\">Quorvel</h1><p>Ready to start.</p>"));
    // This chain closes the button itself; the separate Close below ends the div.
    html.Open("button").Attr("type", "button").Attr("class", "primary").Attr("data-action", "continue")
        .OnClick([this] { Continue(); })
        .Text("Continue")
        .Close();
    html.Close();
}

// Names the layout by type only; no layout object is created here.
std::optional<std::type_index> StartupStandIn::LayoutType() const { return typeid(layout::StartupLayout); }

void StartupStandIn::Continue() { navigation_.NavigateTo(QString::fromLatin1(WorkspaceRoute)); }

}  // namespace quorvel::components::pages
