#pragma once
// Whether the application may use the microphone. Linux grants every
// application access to its input devices, so the answer is yes; tests derive
// from it to answer no. Any thread.
#include <QCoroTask>

namespace quorvel::platform {

class RecordPermission {
public:
    virtual ~RecordPermission() = default;

    virtual QCoro::Task<bool> RequestRecordPermissionAsync() const;
};

}  // namespace quorvel::platform
