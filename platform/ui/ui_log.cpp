#include "platform/ui/ui_log.h"

namespace quorvel::platform {

Q_LOGGING_CATEGORY(WebViewLog, "quorvel.ui.webview")
Q_LOGGING_CATEGORY(RenderLog, "quorvel.ui.render")

}  // namespace quorvel::platform
