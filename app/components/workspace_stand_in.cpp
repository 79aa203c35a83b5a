/*
 * Renders a fixed heading and one sentence, with no state of its own.
 */
#include "app/components/workspace_stand_in.h"

#include "platform/ui/html_builder.h"

namespace quorvel::components::pages {

void WorkspaceStandIn::Render(platform::HtmlBuilder& html) {
    html.Open("div").Attr("class", "stand-in").Attr("data-page", "workspace");
    // A tabindex of -1 lets script focus the heading while Tab skips it.
    html.Markup(platform::TrustedMarkup("<h1 tabindex=\"-1\">Transcription</h1><p>The workspace is on its way.</p>"));
    html.Close();
}

}  // namespace quorvel::components::pages
