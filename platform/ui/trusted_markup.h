#pragma once
// Static markup written by the application's developers (icons, fixed
// fragments). It can only be made from a compile-time constant, so no text
// that reaches the program at run time can ever become markup.
#include <string_view>

namespace quorvel::platform {

class TrustedMarkup {
public:
    consteval TrustedMarkup(const char* html) : html_(html) {}

    std::string_view Html() const { return html_; }

private:
    std::string_view html_;
};

}  // namespace quorvel::platform
