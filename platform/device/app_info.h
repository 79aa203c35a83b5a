#pragma once
// What the application knows of itself.
#include <QString>

namespace quorvel::platform {

class AppInfo {
public:
    // The installed version text, as the application object reports it.
    static QString VersionString();
};

}  // namespace quorvel::platform
