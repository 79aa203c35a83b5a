#include "startup_fakes.h"

#include <QCoroSignal>

namespace quorvel::test {

void Hold::Release() {
    held_ = false;
    waker_.WakeLater();
}

QCoro::Task<> Hold::Pass() {
    while (held_) co_await qCoro(&waker_, &update::Waker::Woken);
}

QCoro::Task<std::shared_ptr<const update::UpdateCheckResult>> FakeUpdateService::CheckForUpdatesAsync(
    bool bypassCache, std::stop_token) {
    Calls.push_back(bypassCache);
    co_await Answer.Pass();
    if (Error) std::rethrow_exception(Error);
    co_return Result;
}

QCoro::Task<bool> FakeLauncher::OpenAsync(QUrl uri) {
    Opened.push_back(uri);
    co_await Answer.Pass();
    if (Error) std::rethrow_exception(Error);
    co_return Accepts;
}

std::shared_ptr<update::UpdateCheckResult> OfferedUpdate(const QString& version) {
    auto release = std::make_shared<update::LatestReleaseResponse>();
    release->Version = version;
    release->Platform = QStringLiteral("linux-x64");
    release->PlatformName = QStringLiteral("Linux (x64)");
    release->DownloadUrl = QStringLiteral("https://downloads.quorvel.example/quorvel-%1.deb").arg(version);
    release->LinkLabel = QStringLiteral("Get %1").arg(version);
    release->Changelog = QStringLiteral("Faster start-up.");
    auto result = std::make_shared<update::UpdateCheckResult>();
    result->Status = update::UpdateCheckStatus::UpdateAvailable;
    result->Release = std::move(release);
    result->InstalledVersion = QStringLiteral("1.0.0");
    result->PlatformKey = QStringLiteral("linux-x64");
    return result;
}

}  // namespace quorvel::test
