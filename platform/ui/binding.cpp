#include "platform/ui/binding.h"

namespace quorvel::platform {

HtmlBuilder& BindValue(HtmlBuilder& html, QString& field, BindOn on, std::function<void()> after) {
    html.Value(field);
    return html.On(on == BindOn::Input ? QStringLiteral("input") : QStringLiteral("change"),
                   [&field, after = std::move(after)](const UiEvent& event) {
                       field = event.ValueOrEmpty();
                       if (after) after();
                   });
}

HtmlBuilder& BindChecked(HtmlBuilder& html, bool& field, std::function<void()> after) {
    html.Checked(field);
    return html.OnChange([&field, after = std::move(after)](const UiEvent& event) {
        field = event.Checked.value_or(false);
        if (after) after();
    });
}

}  // namespace quorvel::platform
