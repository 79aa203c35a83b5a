/*
 * Defines the category that the header declares, under its filter name.
 */
#include "app/components/workspace_log.h"

namespace quorvel::components::pages {

Q_LOGGING_CATEGORY(WorkspaceLog, "quorvel.workspace")

}  // namespace quorvel::components::pages
