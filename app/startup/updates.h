#pragma once
// The Updates page, opened from the menu's update command: a fresh check
// that bypasses the cached result, its outcome whatever the status, the
// download link of an offered release, and the way back to the workspace.
// Main thread only. A page left while its check or launcher call is
// outstanding only stores the answer in itself.
#include "app/startup/release_view.h"
#include "platform/device/launcher.h"
#include "platform/ui/component.h"
#include "platform/ui/page_services.h"
#include "update/i_update_service.h"

#include <memory>

namespace quorvel::components::pages {

inline constexpr auto UpdatesCheckFailedMessage = "The update check could not be run.";

class Updates : public platform::Component {
public:
    explicit Updates(const platform::PageServices& page);

    void Render(platform::HtmlBuilder& html) override;
    QCoro::Task<> OnInitializedAsync() override;

    QCoro::Task<> CheckAgainAsync();
    QCoro::Task<> OpenUpdateAsync();
    void ReturnToApp();

    QString GetHeading() const;
    QString GetSidebarTitle() const;
    QString GetSidebarMessage() const;
    QString GetStatusMessage() const;
    QString GetMessageCssClass() const;
    QString GetPlatformName() const;
    static QString GetLinkLabel(const update::LatestReleaseResponse& release);
    static QString GetChangelog(const update::LatestReleaseResponse& release);

private:
    void RenderResult(platform::HtmlBuilder& html);
    bool OffersRelease() const;

    platform::NavigationManager& navigation_;
    std::shared_ptr<update::IUpdateService> updateService_;
    std::shared_ptr<platform::Launcher> launcher_;

    std::shared_ptr<const update::UpdateCheckResult> checkResult_;
    release_view::LinkState link_;  // the notice and the opening flag
    bool checking_ = true;
};

}  // namespace quorvel::components::pages
