// The start-up page's continue step: the speech model in place, then the workspace.
#include "app/components/page_routes.h"
#include "app/startup/model_download.h"
#include "app/startup/model_download_lock.h"
#include "app/startup/startup.h"
#include "app/startup/startup_log.h"
#include "base/error_text.h"
#include "base/system_error.h"
#include "core/application_files.h"
#include "core/folder_creation.h"

#include <QCoroTimer>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

namespace quorvel::components::pages {
namespace {

using namespace std::chrono_literals;
using services::model::MinimumWhisperModelBytes;

QString S(const char* text) { return QString::fromUtf8(text); }

// Mode 0644 on the model itself. Linux files have no read-only or hidden
// flags beyond their mode, so this is also what "normal attributes" means
// here. A symbolic link at the model path is left as it is: its target is
// the user's own file, wherever it lies, and not ours to change.
void GiveModelNormalPermissions(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    if (::fchmodat(AT_FDCWD, native.constData(), 0644, AT_SYMLINK_NOFOLLOW) == 0) return;
    const int error = errno;
    struct stat status {};
    if ((error == EOPNOTSUPP || error == ENOTSUP) && ::lstat(native.constData(), &status) == 0 &&
        S_ISLNK(status.st_mode))
        return;
    ThrowSystemError("Cannot set the permissions of " + path, error);
}

}  // namespace

QString Startup::CacheFolder;
QString Startup::WhisperModelPath;

bool Startup::IsWhisperModelValid(const QString& path) {
    const QFileInfo file(path);
    return file.exists() && file.size() >= MinimumWhisperModelBytes;
}

QCoro::Task<> Startup::ContinueStartupAsync() {
    updateResult_.reset();
    link_.Notice.reset();
    busy_ = true;
    try {
        statusText_ = S(StartupStartingText);
        StateHasChanged();
        CacheFolder = ApplicationCacheFolder(*fileSystem_);
        CreateFolder(CacheFolder);
        WhisperModelPath = ApplicationModelPath(*fileSystem_);
        if (!IsWhisperModelValid(WhisperModelPath)) co_await ProvideModelAsync();
        GiveModelNormalPermissions(WhisperModelPath);
        // The workspace loads the model on this thread as it opens.
        if (!IsDisposed()) co_await ShowOnScreenAsync();
        // The window's navigation is gone with a page that was left.
        if (!IsDisposed()) navigation_.NavigateTo(S(WorkspaceRoute));
    } catch (...) {
        const auto message = DescribeError(std::current_exception());
        qCWarning(StartupLog).noquote() << "The speech model could not be provided:" << message;
        statusText_ = S(StartupErrorPrefix) + message;
        StateHasChanged();
    }
    busy_ = false;
    continuing_ = false;
    StateHasChanged();
}

QCoro::Task<> Startup::ProvideModelAsync() {
    // One instance downloads; any other waits for it and then uses its model.
    const auto lock = co_await services::model::AcquireModelDownloadLockAsync(
        WhisperModelPath,
        [this] {
            qCInfo(StartupLog) << "Another instance is downloading the speech model; this one waits for it.";
            statusText_ = S(StartupWaitingText);
            StateHasChanged();
        },
        leaving_.get_token());
    // Let go of at once when the page is left: the application may end
    // without this coroutine running again.
    const std::stop_callback release(leaving_.get_token(), [&lock] { lock->Release(); });
    // The instance waited for may have put it in place, or it may have failed.
    if (IsWhisperModelValid(WhisperModelPath)) co_return;
    lock->RemoveLeftovers();
    statusText_ = S(StartupDownloadText);
    StateHasChanged();
    co_await QCoro::sleepFor(50ms);
    co_await DownloadFileAsync(modelSource_->Url, WhisperModelPath);
}

QCoro::Task<> Startup::DownloadFileAsync(QUrl url, QString destination) {
    update::HttpClient client;
    // Not the client's 100 s default: a server that never answers fails as
    // soon as one that stops sending does.
    client.SetTimeout(modelSource_->StallTimeout);
    client.SetStallTimeout(modelSource_->StallTimeout);
    services::model::ModelDownloadRequest request{std::move(url), std::move(destination), MinimumWhisperModelBytes,
                                                    [this](int percent) { return ShowProgressAsync(percent); }};
    request.Ledger = ledger_;
    co_await services::model::DownloadModelAsync(client, std::move(request), leaving_.get_token());
}

QCoro::Task<> Startup::ShowProgressAsync(int percent) {
    statusText_ = S(StartupProgressTextBefore) + QString::number(percent) + S(StartupProgressTextAfter);
    co_await InvokeAsync([this] { StateHasChanged(); });
}

}  // namespace quorvel::components::pages
