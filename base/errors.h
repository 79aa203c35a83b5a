#pragma once
// Error kinds shared by every layer. Argument errors use std::invalid_argument
// and std::out_of_range; these cover the rest.
#include <stdexcept>

namespace quorvel {

// An operation called in a state that does not allow it.
class InvalidOperation : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A file the caller named does not exist.
class FileNotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The caller's own cancellation; callers tell it apart from every failure.
class OperationCanceled : public std::runtime_error {
public:
    OperationCanceled() : std::runtime_error("The operation was canceled.") {}
};

}  // namespace quorvel
