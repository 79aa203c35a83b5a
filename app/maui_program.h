#pragma once
// The composition root: registers every process-wide service, in a fixed
// order, and builds the application host. Main thread, once per process,
// after the QApplication exists (the font needs it).
#include "app/maui_app.h"
#include "platform/device/file_system.h"

namespace quorvel {

// The one font packaged with the application, and the family alias it is known by.
inline constexpr auto AppFontFileName = "DejaVuSans.ttf";
inline constexpr auto AppFontAlias = "QuorvelSans";

class MauiProgram {
public:
    MauiProgram() = delete;

    static MauiApp CreateMauiApp();
    // The same, with packaged files taken from `fileSystem` (tests).
    static MauiApp CreateMauiApp(const platform::FileSystem& fileSystem);
};

}  // namespace quorvel
