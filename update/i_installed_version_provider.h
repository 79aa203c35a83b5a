#pragma once
// Tells the installed version of the application.
#include <QString>

namespace quorvel::update {

class IInstalledVersionProvider {
public:
    virtual ~IInstalledVersionProvider() = default;
    virtual QString GetInstalledVersion() = 0;
};

}  // namespace quorvel::update
