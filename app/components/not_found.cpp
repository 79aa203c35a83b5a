/*
 * Draws a constant message in a marked container; it holds no state, so each render gives the same
 * markup.
 */
#include "app/components/not_found.h"

#include "platform/ui/html_builder.h"

namespace quorvel::components::pages {

void NotFound::Render(platform::HtmlBuilder& html) {
    html.Open("div").Attr("class", "stand-in").Attr("data-page", "not-found");
    html.Markup(platform::TrustedMarkup("<h1 tabindex=\"-1\">Nothing here</h1><p>This page does not exist.</p>"));
    html.Close();
}

}  // namespace quorvel::components::pages
