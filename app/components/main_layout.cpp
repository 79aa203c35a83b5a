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

void MainLayout::ShowAbout() { NavigateLater(AboutRoute); }

void MainLayout::ShowUpdates() { NavigateLater(UpdatesRoute); }

void MainLayout::NavigateLater(const char* route) {
    Dispatch([this, route] { navigation_.NavigateTo(QString::fromLatin1(route)); });
}

}  // namespace quorvel::components::layout
