/*
 * Hands the shared frame this layout's marker and a callback that draws the page body.
 */
#include "app/components/startup_layout.h"

#include "app/components/layout_frame.h"

namespace quorvel::components::layout {

void StartupLayout::Render(platform::HtmlBuilder& html) {
    RenderLayoutFrame(html, QString::fromLatin1(Marker), [this, &html] { RenderBody(html); });
}

}  // namespace quorvel::components::layout
