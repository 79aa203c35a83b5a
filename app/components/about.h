#pragma once
// The About page: the installed version and the text packaged with the
// application, with a button back to the workspace. Main thread only.
#include "platform/device/file_system.h"
#include "platform/ui/component.h"
#include "platform/ui/page_services.h"

#include <QString>

namespace quorvel::components::pages {

// The packaged file the page shows.
inline constexpr auto AboutTextFileName = "about.txt";
// Shown instead of the text when it cannot be read; the cause is not shown.
inline constexpr auto AboutLoadErrorText = "The information about Quorvel could not be loaded.";

class About : public platform::Component {
public:
    explicit About(const platform::PageServices& page);

    void Render(platform::HtmlBuilder& html) override;
    // Reads the packaged text: UTF-8 unless a byte-order mark names another encoding.
    QCoro::Task<> OnInitializedAsync() override;

    void ReturnToApp();

private:
    platform::NavigationManager& navigation_;
    std::shared_ptr<const platform::FileSystem> fileSystem_;
    QString aboutText_;
    QString loadError_;
    bool isLoading_ = true;
};

}  // namespace quorvel::components::pages
