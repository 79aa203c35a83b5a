#pragma once
// The root component of the UI: shows the page that matches the current
// address inside its layout. Each navigation creates a new page and disposes
// the previous one; the layout instance is kept while the layout type stays
// the same and disposed when it changes. After a navigation's render reached
// the page, the first element matching the focus selector gets the focus.
//
//   auto router = std::make_shared<Router>(std::move(routes), navigation, &js);
//   renderer.SetRoot(router);
#include "platform/ui/component.h"
#include "platform/ui/js_runtime.h"
#include "platform/ui/navigation_manager.h"
#include "platform/ui/route_table.h"

namespace quorvel::platform {

class Router : public Component {
public:
    // `js` may be null (no focus handling, as in tests without a page).
    Router(RouteTable routes, NavigationManager& navigation, IJSRuntime* js);
    ~Router() override;

    void Render(HtmlBuilder& html) override;
    QCoro::Task<> OnInitializedAsync() override;
    QCoro::Task<> OnAfterRenderAsync(bool firstRender) override;
    QCoro::Task<> DisposeAsync() override;

    const std::shared_ptr<Component>& CurrentPage() const { return page_; }
    const std::shared_ptr<LayoutComponent>& CurrentLayout() const { return layout_; }

    // Name of the bridge script's focus function.
    static constexpr auto FocusFunction = "QuorvelBridge.focusFirst";

private:
    void Show(const QString& uri);

    RouteTable routes_;
    NavigationManager& navigation_;
    IJSRuntime* js_;
    QMetaObject::Connection subscription_;
    std::shared_ptr<Component> page_;
    std::shared_ptr<LayoutComponent> layout_;
    std::optional<std::type_index> layoutType_;
    bool focusPending_ = false;
};

}  // namespace quorvel::platform
