#pragma once
// Scripted stand-ins for the pages' update service and launcher. Each answer
// can be held back until the test releases it, so a test can act while a
// check or a launcher call is outstanding. Main thread only.
#include "platform/device/launcher.h"
#include "update/i_update_service.h"
#include "update/waker.h"

#include <QUrl>

#include <exception>
#include <memory>
#include <vector>

namespace quorvel::test {

// Holds callers at Pass() while held.
class Hold {
public:
    void Set() { held_ = true; }
    void Release();
    QCoro::Task<> Pass();

private:
    bool held_ = false;
    update::Waker waker_;
};

class FakeUpdateService : public update::IUpdateService {
public:
    QCoro::Task<std::shared_ptr<const update::UpdateCheckResult>> CheckForUpdatesAsync(
        bool bypassCache, std::stop_token token) override;

    // Answered by every check; with Error set, the check throws it instead.
    std::shared_ptr<const update::UpdateCheckResult> Result = std::make_shared<update::UpdateCheckResult>();
    std::exception_ptr Error;
    Hold Answer;
    // The bypassCache flag of each call.
    std::vector<bool> Calls;
};

class FakeLauncher : public platform::Launcher {
public:
    QCoro::Task<bool> OpenAsync(QUrl uri) override;

    bool Accepts = true;
    std::exception_ptr Error;
    Hold Answer;
    std::vector<QUrl> Opened;
};

// An update check result offering `version` with a download link.
std::shared_ptr<update::UpdateCheckResult> OfferedUpdate(const QString& version = QStringLiteral("2.0.0"));

}  // namespace quorvel::test
