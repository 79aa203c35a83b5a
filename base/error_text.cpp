#include "base/error_text.h"

namespace quorvel {

QString DescribeError(const std::optional<QString>& message, const QString& fallback) {
    return message && !message->isEmpty() ? *message : fallback;
}

QString DescribeError(const std::exception_ptr& error, const QString& fallback) {
    if (!error) return fallback;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return DescribeError(QString::fromUtf8(e.what()), fallback);
    } catch (...) {
        return fallback;
    }
}

}  // namespace quorvel
