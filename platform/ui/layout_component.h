#pragma once
// Base of a layout: a component that frames the current page. Render the
// frame and call RenderBody where the page goes:
//
//   void Render(HtmlBuilder& html) override {
//       html.Open("div").Attr("class", "frame");
//       RenderBody(html);
//       html.Close();
//   }
//
// The router keeps one layout instance while consecutive pages use the same
// layout type and swaps the body on each navigation.
#include "platform/ui/component.h"
#include "platform/ui/html_builder.h"

namespace quorvel::platform {

class LayoutComponent : public Component {
public:
    void SetBody(std::shared_ptr<Component> body) { body_ = std::move(body); }
    const std::shared_ptr<Component>& Body() const { return body_; }

protected:
    void RenderBody(HtmlBuilder& html) { html.Child(body_); }

private:
    std::shared_ptr<Component> body_;
};

}  // namespace quorvel::platform
