#pragma once
// The start-up and Updates pages' logging category: the update check, the
// download link and the speech model's provisioning.
#include <QLoggingCategory>

namespace quorvel::components::pages {

Q_DECLARE_LOGGING_CATEGORY(StartupLog)

}  // namespace quorvel::components::pages
