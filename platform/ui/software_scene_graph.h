#pragma once
// Without a GPU (Mesa's software rasterisers) every frame of the web view
// composed through OpenGL costs the CPU far more than Qt Quick's software
// scene graph with Chromium's software compositing: the pixels are made on
// the CPU either way.
#include <QString>

#include <optional>

namespace quorvel::platform {

// Chooses the software scene graph when the display's OpenGL is a software
// rasteriser and nobody chose a scene graph backend (QT_QUICK_BACKEND,
// QSG_RHI_BACKEND). Call after the QApplication is made and before the
// first web view. Returns the renderer's name when it chose it. Silent:
// Qt WebEngine's own graphics report (qt.webenginecontext.info) tells it.
std::optional<QString> UseSoftwareSceneGraphWithoutGpu();

}  // namespace quorvel::platform
