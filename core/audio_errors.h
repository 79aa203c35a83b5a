#pragma once
// Error kinds of reading audio for recognition.
#include <stdexcept>

namespace quorvel {

// The stream is not a well-formed file of an accepted kind.
class CorruptAudio : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Well formed, but with a layout the recogniser cannot take.
class UnsupportedAudio : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace quorvel
