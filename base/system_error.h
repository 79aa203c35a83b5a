#pragma once
// A failed system call as an error with the system's own reason.
#include <QString>

namespace quorvel {

// Throws std::runtime_error "<what>: <the system's text for `error`>".
[[noreturn]] void ThrowSystemError(const QString& what, int error);

}  // namespace quorvel
