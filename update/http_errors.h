#pragma once
// Failures of an HTTP exchange, told apart from the caller's cancellation
// (quorvel::OperationCanceled) by their types.
#include <stdexcept>

namespace quorvel::update {

// No connection, a broken or malformed answer.
class HttpRequestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The TLS handshake or the peer's certificate failed.
class SecureChannelError : public HttpRequestError {
public:
    using HttpRequestError::HttpRequestError;
};

// The client's time-out passed: before the answer's headers, or while the
// body made no progress.
class RequestTimedOut : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace quorvel::update
