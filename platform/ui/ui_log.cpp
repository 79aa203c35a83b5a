/*
 * Defines both logging categories, with info as their lowest default level.
 */
#include "platform/ui/ui_log.h"

namespace quorvel::platform {

Q_LOGGING_CATEGORY(WebViewLog, "quorvel.ui.webview", QtInfoMsg)
Q_LOGGING_CATEGORY(RenderLog, "quorvel.ui.render", QtInfoMsg)

}  // namespace quorvel::platform
