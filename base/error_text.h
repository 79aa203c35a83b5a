#pragma once
// The one way an error becomes text for a status or a log line.
#include <QString>

#include <exception>
#include <optional>

namespace quorvel {

// The message, or `fallback` when there is none or it is empty.
QString DescribeError(const std::optional<QString>& message, const QString& fallback = {});

// The exception's message, or `fallback` when it carries none (not a
// std::exception, or an empty what()).
QString DescribeError(const std::exception_ptr& error, const QString& fallback = QStringLiteral("an unknown error"));

}  // namespace quorvel
