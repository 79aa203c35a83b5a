/*
 * Nests two divs that carry the same marker attribute and runs renderBody inside the inner one, so
 * renderBody must close whatever elements it opens itself.
 */
#include "app/components/layout_frame.h"

namespace quorvel::components::layout {

void RenderLayoutFrame(platform::HtmlBuilder& html, const QString& marker,
                       const std::function<void()>& renderBody) {
    html.Open(QStringLiteral("div")).Attr(QStringLiteral("class"), QStringLiteral("app-frame")).BoolAttr(marker, true);
    html.Open(QStringLiteral("div")).Attr(QStringLiteral("class"), QStringLiteral("app-body")).BoolAttr(marker, true);
    renderBody();
    html.Close();
    html.Close();
}

}  // namespace quorvel::components::layout
