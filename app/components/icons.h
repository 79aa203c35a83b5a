#pragma once
// The workspace's icons as inline SVG, so that they draw the same whatever
// fonts the system has. Each takes the colour (fill) and size (1em) of the
// text around it; the element that holds one hides it from assistive
// technology.
#include "platform/ui/trusted_markup.h"

namespace quorvel::components::icons {

using platform::TrustedMarkup;

inline constexpr TrustedMarkup Play(
    R"(<svg class="icon" viewBox="0 0 24 24" focusable="false"><path d="M7 4.5v15l12.5-7.5z"/></svg>)");
inline constexpr TrustedMarkup Pause(
    R"(<svg class="icon" viewBox="0 0 24 24" focusable="false"><path d="M6 4.5h4.5v15H6zm7.5 0H18v15h-4.5z"/></svg>)");
inline constexpr TrustedMarkup Drop(
    R"(<svg class="icon" viewBox="0 0 24 24" focusable="false"><path d="M10.5 3h3v11.4l4.4-4.4 2.1 2.1-8 8-8-8 2.1-2.1 4.4 4.4z"/></svg>)");
inline constexpr TrustedMarkup Edit(
    R"(<svg class="icon" viewBox="0 0 24 24" focusable="false"><path d="M3 17.3V21h3.7L17.6 10.1l-3.7-3.7zM20.7 7a1 1 0 0 0 0-1.4l-2.3-2.3a1 1 0 0 0-1.4 0l-1.8 1.8 3.7 3.7z"/></svg>)");
inline constexpr TrustedMarkup Copy(
    R"(<svg class="icon" viewBox="0 0 24 24" focusable="false"><path d="M15 1H4a2 2 0 0 0-2 2v13h2V3h11zm4 4H8a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h11a2 2 0 0 0 2-2V7a2 2 0 0 0-2-2zm0 16H8V7h11z"/></svg>)");
inline constexpr TrustedMarkup Save(
    R"(<svg class="icon" viewBox="0 0 24 24" focusable="false"><path d="M10 3h4v7h4l-6 6-6-6h4zM4 18h16v3H4z"/></svg>)");
inline constexpr TrustedMarkup Clear(
    R"(<svg class="icon" viewBox="0 0 24 24" focusable="false"><path d="M19 6.4 17.6 5 12 10.6 6.4 5 5 6.4 10.6 12 5 17.6 6.4 19 12 13.4 17.6 19 19 17.6 13.4 12z"/></svg>)");
inline constexpr TrustedMarkup Note(
    R"(<svg class="icon" viewBox="0 0 24 24" focusable="false"><path d="M11 3h8v4h-5v10a4 4 0 1 1-3-3.9z"/></svg>)");
inline constexpr TrustedMarkup Warning(
    R"(<svg class="icon" viewBox="0 0 24 24" focusable="false"><path d="M10.5 4h3v10h-3zm0 12.5h3v3h-3z"/></svg>)");

}  // namespace quorvel::components::icons
