#include "platform/audio/record_permission.h"

namespace quorvel::platform {

QCoro::Task<bool> RecordPermission::RequestRecordPermissionAsync() const {
    co_return true;
}

}  // namespace quorvel::platform
