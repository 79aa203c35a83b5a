#pragma once
// Asks the system to open an address (a download link) with the application
// registered for it. Subclass and override to replace it in tests.
// Main thread; the answer says whether the system accepted the address.
#include <QCoroTask>
#include <QUrl>

namespace quorvel::platform {

class Launcher {
public:
    virtual ~Launcher() = default;
    // The system launcher.
    static Launcher& Default();

    virtual QCoro::Task<bool> OpenAsync(QUrl uri);
};

}  // namespace quorvel::platform
