#pragma once
// The workspace page's logging category: failures the user sees only as a
// status are logged here with their cause.
#include <QLoggingCategory>

namespace quorvel::components::pages {

Q_DECLARE_LOGGING_CATEGORY(WorkspaceLog)

}  // namespace quorvel::components::pages
