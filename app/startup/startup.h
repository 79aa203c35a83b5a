#pragma once
// The start-up page, the first page at every launch: the update gate, the
// update panel with the download link, then the speech model provisioning
// and the hand-over to the workspace. Main thread only.
//
// A page left while its check, launcher call or download is outstanding
// (the window closes) stops there: it ends the download, removing its
// temporary file and letting an instance that waits for it take over, and
// touches neither navigation nor services afterwards.
#include "app/startup/model_download_lock.h"
#include "app/startup/model_source.h"
#include "core/speech_engine.h"
#include "app/startup/release_view.h"
#include "core/cache_file_ledger.h"
#include "platform/device/file_system.h"
#include "platform/device/launcher.h"
#include "platform/ui/component.h"
#include "platform/ui/page_services.h"
#include "platform/ui/reply.h"
#include "update/i_update_service.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <stop_token>

namespace quorvel::components::pages {

inline constexpr auto StartupInitialStatusText = "Checking for updates…";
inline constexpr auto StartupStartingText = "Getting ready…";
inline constexpr auto StartupDownloadText = "Downloading the speech model…";
inline constexpr auto StartupWaitingText = "Another Quorvel window is downloading the speech model…";
// The other window's download so far, in whole megabytes (1,000,000 bytes).
inline constexpr auto StartupWaitingProgressTextBefore = "Another Quorvel window is downloading the speech model: ";
inline constexpr auto StartupReceivedTextAfter = " MB received";
inline constexpr auto StartupWaitStalledText =
    "The other Quorvel window's download of the speech model has stalled: nothing has arrived for 30 seconds. "
    "If that window is stopped or does not respond, close it or end its process; this window then downloads the "
    "model itself. If it is only slow, keep waiting.";
// Without an announced length: the bytes received so far, in whole megabytes.
inline constexpr auto StartupReceivedTextBefore = "Downloading the speech model: ";
// The progress text's two pieces, 36 characters together.
inline constexpr auto StartupProgressTextBefore = "Downloading the speech model: ";
inline constexpr auto StartupProgressTextAfter = "% done";
inline constexpr auto StartupErrorPrefix = "Quorvel could not start: ";
inline constexpr auto StartupHintPrefix = "Downloading";
inline constexpr platform::TrustedMarkup StartupHintMarkup(
    "<p class=\"startup-hint\">The speech model is downloaded once and then stays on this computer.</p>");

class Startup : public platform::Component {
public:
    explicit Startup(const platform::PageServices& page);

    // The application cache folder and the model path of the last run.
    static QString CacheFolder;
    static QString WhisperModelPath;

    void Render(platform::HtmlBuilder& html) override;
    std::optional<std::type_index> LayoutType() const override;
    // The update gate.
    QCoro::Task<> OnInitializedAsync() override;
    QCoro::Task<> OnAfterRenderAsync(bool firstRender) override;
    QCoro::Task<> DisposeAsync() override;

    // Makes sure the model is in place and opens the workspace; shows a
    // failure in the status text instead of throwing.
    QCoro::Task<> ContinueStartupAsync();
    QCoro::Task<> OpenUpdateAsync();
    QCoro::Task<> ContinueWithoutUpdateAsync();

    static QString GetLinkLabel(const update::LatestReleaseResponse& release);
    static QString GetPlatformName(const update::LatestReleaseResponse& release);
    static QString GetChangelog(const update::LatestReleaseResponse& release);

    // A file exists at `path` and holds at least MinimumWhisperModelBytes.
    static bool IsWhisperModelValid(const QString& path);
    // Downloads `url` to `destination`, showing the percentage.
    QCoro::Task<> DownloadFileAsync(QUrl url, QString destination);

private:
    void RenderUpdatePanel(platform::HtmlBuilder& html, const update::LatestReleaseResponse& release);
    void RenderBusyView(platform::HtmlBuilder& html);
    // Downloads the model, or waits while another instance does.
    QCoro::Task<> ProvideModelAsync();
    // The speech service loads the model as it is made; a model that
    // whisper.cpp rejects is put away and downloaded again, once.
    // `downloaded`: the model in place is this application's own download.
    QCoro::Task<> MakeSureModelLoadsAsync(bool downloaded);
    void ShowWaiting(const services::model::OthersDownload& others);
    QCoro::Task<> ShowProgressAsync(int percent);
    QCoro::Task<> ShowReceivedAsync(qint64 received);
    QCoro::Task<> ShowStatusAsync(QString text);
    // Renders the page as it stands and waits until that is on screen, so the
    // window shows this page while the workspace loads the speech model on
    // the main thread. Never fails: a page that cannot tell goes on.
    QCoro::Task<> ShowOnScreenAsync();

    platform::ServiceProvider& services_;
    platform::NavigationManager& navigation_;
    platform::IJSRuntime& js_;
    std::shared_ptr<update::IUpdateService> updateService_;
    std::shared_ptr<platform::Launcher> launcher_;
    std::shared_ptr<const platform::FileSystem> fileSystem_;
    std::shared_ptr<const services::model::ModelSource> modelSource_;
    std::shared_ptr<SpeechEngine> speechEngine_;
    // Where the model download records its temporary file, when there is one.
    std::shared_ptr<CacheFileLedger> ledger_;

    QString statusText_ = QString::fromUtf8(StartupInitialStatusText);
    // Why the model is downloaded again, shown below the status meanwhile.
    QString downloadReason_;
    std::shared_ptr<const update::UpdateCheckResult> updateResult_;
    release_view::LinkState link_;  // the notice and the opening flag
    bool busy_ = true;
    bool continuing_ = false;
    std::stop_source leaving_;
    // Set by ShowOnScreenAsync; the after-render step of its render completes
    // it once the frame is on screen, the page's disposal before that.
    std::optional<platform::Reply<bool>> onScreen_;
    bool frameWanted_ = false;
};

}  // namespace quorvel::components::pages
