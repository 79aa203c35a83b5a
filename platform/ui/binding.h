#pragma once
// Two-way binding of a form control to a component field: the control shows
// the field, and the chosen event stores the control's new value in the field
// and then runs `after` (if any). Apply right after Open():
//
//   html.Open("input").Attr("type", "text");
//   BindValue(html, prompt_, BindOn::Input);
//   html.Close();
//   html.Open("input").Attr("type", "checkbox");
//   BindChecked(html, useParagraphs_, [this] { MarkTranscriptUnsaved(); });
//   html.Close();
//
// The field must be a member of the rendering component (the handler runs
// only while that component is alive).
#include "platform/ui/html_builder.h"

#include <functional>

namespace quorvel::platform {

enum class BindOn { Change, Input };

HtmlBuilder& BindValue(HtmlBuilder& html, QString& field, BindOn on = BindOn::Change,
                       std::function<void()> after = {});
HtmlBuilder& BindChecked(HtmlBuilder& html, bool& field, std::function<void()> after = {});

}  // namespace quorvel::platform
