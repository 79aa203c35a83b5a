#pragma once
// The one spinner of the application: the start-up page's busy view and the
// workspace show it. Its look is app.css's.
#include "platform/ui/trusted_markup.h"

namespace quorvel::components::pages {

inline constexpr platform::TrustedMarkup SpinnerMarkup("<span class=\"spinner\" aria-hidden=\"true\"></span>");

}  // namespace quorvel::components::pages
