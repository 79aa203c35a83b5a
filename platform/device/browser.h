#pragma once
// Opens a web page in the system browser. Subclass and override to replace
// it in tests. The answer says whether the system accepted the address.
#include <QCoroTask>
#include <QUrl>

namespace quorvel::platform {

enum class BrowserLaunchMode { SystemPreferred, External };

class Browser {
public:
    virtual ~Browser() = default;
    // The system browser.
    static Browser& Default();

    // Both modes open the system's browser: a desktop has no in-app one.
    virtual QCoro::Task<bool> OpenAsync(QUrl uri, BrowserLaunchMode mode = BrowserLaunchMode::SystemPreferred);
};

}  // namespace quorvel::platform
