// The start-up page's continue step: the speech model in place, then the workspace.
#include "app/components/page_routes.h"
#include "app/startup/model_download.h"
#include "app/startup/model_download_lock.h"
#include "app/startup/rejected_model.h"
#include "app/startup/startup.h"
#include "app/startup/startup_log.h"
#include "base/error_text.h"
#include "base/system_error.h"
#include "core/application_files.h"
#include "core/folder_creation.h"
#include "core/thread_pool_task.h"
#include "core/whisper_local_service.h"

#include <QCoroTimer>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::components::pages {
namespace {

using namespace std::chrono_literals;
using services::model::MinimumWhisperModelBytes;

QString S(const char* text) { return QString::fromUtf8(text); }

// `before`, then the whole megabytes of `bytes` and " MB received": this
// window's own download without a length, or the other window's.
QString ReceivedText(const char* before, qint64 bytes) {
    return S(before) + QString::number(bytes / services::model::ReceivedStepBytes) + S(StartupReceivedTextAfter);
}

// Mode 0644 on the model itself, when it has another. Linux files have no
// read-only or hidden flags beyond their mode, so this is also what "normal
// attributes" means here. A symbolic link at the model path is left as it
// is: its target is the user's own file, wherever it lies, and not ours to
// change. A model that can be read serves as it is where its mode cannot be
// changed: on a read-only disk, or owned by another user.
void GiveModelNormalPermissions(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(native.constData(), &status) != 0) ThrowSystemError("Cannot look at " + path, errno);
    if (S_ISLNK(status.st_mode) || (status.st_mode & 07777) == 0644) return;
    if (::fchmodat(AT_FDCWD, native.constData(), 0644, AT_SYMLINK_NOFOLLOW) == 0) return;
    const int error = errno;
    if (::access(native.constData(), R_OK) != 0) ThrowSystemError("Cannot set the permissions of " + path, error);
    qCWarning(StartupLog).noquote() << "The speech model keeps its permissions: cannot set those of" << path
                                    << "to 0644:" << QString::fromLocal8Bit(std::strerror(error));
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
        const bool downloaded = !IsWhisperModelValid(WhisperModelPath);
        if (downloaded) co_await ProvideModelAsync();
        GiveModelNormalPermissions(WhisperModelPath);
        // The speech service loads the model on this thread as it is made.
        if (!IsDisposed()) co_await ShowOnScreenAsync();
        if (!IsDisposed()) co_await MakeSureModelLoadsAsync(downloaded);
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
        WhisperModelPath, modelSource_->StallTimeout,
        [this](const services::model::OthersDownload& others) { ShowWaiting(others); }, leaving_.get_token());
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

QCoro::Task<> Startup::MakeSureModelLoadsAsync(bool downloaded) {
    const auto speech = services_.GetRequiredService<WhisperLocalService>();
    // Not loaded for another reason (no model to copy), the workspace says so.
    if (speech->ModelLoaded() != false) co_return;
    qCWarning(StartupLog).noquote() << "whisper.cpp cannot load the speech model" << WhisperModelPath;
    downloadReason_ = services::model::PutRejectedModelAway(WhisperModelPath, downloaded);
    co_await ProvideModelAsync();
    GiveModelNormalPermissions(WhisperModelPath);
    if (IsDisposed()) co_return;
    speech->ReloadModel();
    if (speech->ModelLoaded() == false) services::model::RejectDownloadedModel(WhisperModelPath);
    downloadReason_.clear();
}

void Startup::ShowWaiting(const services::model::OthersDownload& others) {
    if (others.Stalled)
        statusText_ = S(StartupWaitStalledText);
    else if (others.Received)
        statusText_ = ReceivedText(StartupWaitingProgressTextBefore, *others.Received);
    else
        statusText_ = S(StartupWaitingText);
    StateHasChanged();
}

namespace {

// A download without an announced length may have ended early without a
// word: it is the model only if whisper.cpp loads it.
QCoro::Task<> CheckModelLoadsAsync(std::shared_ptr<SpeechEngine> engine, QString path) {
    auto load = [engine, native = path.toUtf8().toStdString()] { return engine->LoadModel(native) != nullptr; };
    const bool loads = co_await RunOnThreadPool(std::move(load));
    if (!loads) {
        throw services::model::ModelDownloadError(
            "The model server sent no length, and what arrived is not a speech model that loads: the download "
            "may have broken off early.");
    }
}

}  // namespace

QCoro::Task<> Startup::DownloadFileAsync(QUrl url, QString destination) {
    update::HttpClient client;
    // Not the client's 100 s default: a server that never answers fails as
    // soon as one that stops sending does.
    client.SetTimeout(modelSource_->StallTimeout);
    client.SetStallTimeout(modelSource_->StallTimeout);
    if (!modelSource_->CertificateAuthorities.isEmpty())
        client.SetCertificateAuthorities(modelSource_->CertificateAuthorities);
    services::model::ModelDownloadRequest request{
        std::move(url), std::move(destination), MinimumWhisperModelBytes,
        [this](int percent) { return ShowProgressAsync(percent); },
        [this](qint64 received) { return ShowReceivedAsync(received); },
        [engine = speechEngine_](QString path) { return CheckModelLoadsAsync(engine, std::move(path)); }};
    request.Ledger = ledger_;
    co_await services::model::DownloadModelAsync(client, std::move(request), leaving_.get_token());
}

QCoro::Task<> Startup::ShowProgressAsync(int percent) {
    return ShowStatusAsync(S(StartupProgressTextBefore) + QString::number(percent) + S(StartupProgressTextAfter));
}

QCoro::Task<> Startup::ShowReceivedAsync(qint64 received) {
    return ShowStatusAsync(ReceivedText(StartupReceivedTextBefore, received));
}

QCoro::Task<> Startup::ShowStatusAsync(QString text) {
    statusText_ = std::move(text);
    co_await InvokeAsync([this] { StateHasChanged(); });
}

}  // namespace quorvel::components::pages
