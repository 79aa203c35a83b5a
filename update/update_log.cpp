#include "update/update_log.h"

namespace quorvel::update {

Q_LOGGING_CATEGORY(ReleaseManagerApiClientLog, "quorvel.update.release")
Q_LOGGING_CATEGORY(HttpClientLog, "quorvel.update.http")
Q_LOGGING_CATEGORY(UpdateServiceLog, "quorvel.update")

}  // namespace quorvel::update
