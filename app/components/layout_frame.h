#pragma once
// The frame both layouts draw around the page; only the marker attribute,
// which names the layout, differs.
#include "platform/ui/html_builder.h"

#include <functional>

namespace quorvel::components::layout {

void RenderLayoutFrame(platform::HtmlBuilder& html, const QString& marker,
                       const std::function<void()>& renderBody);

}  // namespace quorvel::components::layout
