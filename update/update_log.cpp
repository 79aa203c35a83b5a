#include "update/update_log.h"

namespace quorvel::update {

Q_LOGGING_CATEGORY(ReleaseManagerApiClientLog, "quorvel.update.release")

}  // namespace quorvel::update
