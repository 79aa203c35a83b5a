#pragma once
// JSON text that does not fit the record it should become.
#include <stdexcept>

namespace quorvel::update {

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace quorvel::update
