/*
 * Defines the category through which the start-up and Updates pages log.
 */
#include "app/startup/startup_log.h"

namespace quorvel::components::pages {

Q_LOGGING_CATEGORY(StartupLog, "quorvel.startup")

}  // namespace quorvel::components::pages
