#pragma once
// Qt's own widgets (menu bar, menus, dialogs, tooltips) in the application's
// dark look: the Fusion style with a dark palette around the page background,
// every text at least 4.5:1 against what it is drawn on. Main thread only.
#include <QPalette>

namespace quorvel {

QPalette DarkPalette();

// Call once, after the QApplication exists and before any window is shown.
void ApplyDarkLook();

}  // namespace quorvel
