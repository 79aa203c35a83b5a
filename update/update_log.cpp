#include "update/update_log.h"

namespace quorvel::update {

Q_LOGGING_CATEGORY(ReleaseManagerApiClientLog, "quorvel.update.release")
Q_LOGGING_CATEGORY(HttpClientLog, "quorvel.update.http")

}  // namespace quorvel::update
