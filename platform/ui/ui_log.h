#pragma once
// The component UI's logging categories: the web view and its page, and
// the components' renderer.
#include <QLoggingCategory>

namespace quorvel::platform {

Q_DECLARE_LOGGING_CATEGORY(WebViewLog)
Q_DECLARE_LOGGING_CATEGORY(RenderLog)

}  // namespace quorvel::platform
