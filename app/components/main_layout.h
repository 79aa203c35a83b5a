#pragma once
// The frame of the workspace, About and Updates pages. While it exists it
// turns the menu's About and update commands into navigations, always on the
// component dispatcher; a page that can hold work to lose is asked first.
// Main thread only.
#include "app/components/leave_guard.h"
#include "platform/host/notification.h"
#include "platform/ui/layout_component.h"
#include "platform/ui/navigation_manager.h"

#include <optional>

namespace quorvel::components::layout {

class MainLayout : public platform::LayoutComponent {
public:
    static constexpr auto Marker = "data-main-layout";

    // The events must outlive the layout.
    MainLayout(platform::NavigationManager& navigation, platform::Notification& aboutRequested,
               platform::Notification& updateCheckRequested);

    void Render(platform::HtmlBuilder& html) override;
    // Subscribes to the About event, then the update-check event.
    QCoro::Task<> OnInitializedAsync() override;
    // Unsubscribes both, in the same order.
    QCoro::Task<> DisposeAsync() override;

    // Hand the navigation to the dispatcher and return without waiting.
    void ShowAbout();
    void ShowUpdates();

private:
    void NavigateLater(const char* route, LeaveReason reason);
    // Navigates unless the page shown holds work to lose and the user keeps it.
    QCoro::Task<> LeaveForAsync(const char* route, LeaveReason reason);

    platform::NavigationManager& navigation_;
    platform::Notification& aboutRequested_;
    platform::Notification& updateCheckRequested_;
    std::optional<platform::NotificationHandler> showAbout_;
    std::optional<platform::NotificationHandler> showUpdates_;
};

}  // namespace quorvel::components::layout
