#include "app/components/main_layout.h"

#include "app/components/layout_frame.h"
#include "app/components/page_routes.h"

namespace quorvel::components::layout {

MainLayout::MainLayout(platform::NavigationManager& navigation, platform::Notification& aboutRequested,
                       platform::Notification& updateCheckRequested)
    : navigation_(navigation), aboutRequested_(aboutRequested), updateCheckRequested_(updateCheckRequested) {}

void MainLayout::Render(platform::HtmlBuilder& html) {
    RenderLayoutFrame(html, QString::fromLatin1(Marker), [this, &html] { RenderBody(html); });
}

QCoro::Task<> MainLayout::OnInitializedAsync() {
    // The handlers hold the layout weakly: a raise already under way on
    // another thread must not keep it alive or reach it once it is gone.
    const std::weak_ptr<MainLayout> self = std::static_pointer_cast<MainLayout>(shared_from_this());
    showAbout_.emplace([self] { if (auto layout = self.lock()) layout->ShowAbout(); });
    showUpdates_.emplace([self] { if (auto layout = self.lock()) layout->ShowUpdates(); });
    aboutRequested_.Subscribe(*showAbout_);
    updateCheckRequested_.Subscribe(*showUpdates_);
    co_return;
}

QCoro::Task<> MainLayout::DisposeAsync() {
    if (showAbout_) aboutRequested_.Unsubscribe(*showAbout_);
    if (showUpdates_) updateCheckRequested_.Unsubscribe(*showUpdates_);
    co_return;
}

void MainLayout::ShowAbout() { NavigateLater(AboutRoute, LeaveReason::About); }

void MainLayout::ShowUpdates() { NavigateLater(UpdatesRoute, LeaveReason::Updates); }

void MainLayout::NavigateLater(const char* route, LeaveReason reason) {
    Dispatch([this, route, reason] { return LeaveForAsync(route, reason); });
}

QCoro::Task<> MainLayout::LeaveForAsync(const char* route, LeaveReason reason) {
    // Held for the question: the page may be swapped out while it is open.
    const auto guard = std::dynamic_pointer_cast<ILeaveGuard>(Body());
    if (guard) {
        auto asking = guard->ConfirmLeaveAsync(reason);
        const bool leave = co_await std::move(asking);
        // Kept, or the page already went another way (the window closed).
        if (!leave || IsDisposed() || std::dynamic_pointer_cast<ILeaveGuard>(Body()) != guard) co_return;
    }
    navigation_.NavigateTo(QString::fromLatin1(route));
}

}  // namespace quorvel::components::layout
