#pragma once
// The component UI's logging categories: the web view and its page, and
// the components' renderer. Their debug messages are off unless
// QT_LOGGING_RULES asks.
#include <QLoggingCategory>

namespace quorvel::platform {

Q_DECLARE_LOGGING_CATEGORY(WebViewLog)
Q_DECLARE_LOGGING_CATEGORY(RenderLog)

}  // namespace quorvel::platform
