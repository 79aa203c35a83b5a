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

// The same choice, made before the QApplication where it can be: on an X
// display that offers no direct rendering (neither DRI2 nor DRI3) and is
// not NVIDIA's, OpenGL could only be Mesa's software rasteriser, so the
// QApplication is made without OpenGL at all (QT_XCB_GL_INTEGRATION=none
// while it is made): loading Mesa and LLVM for a context nothing draws with
// is the largest part of the start-up under llvmpipe; Qt's warnings that
// OpenGL is missing are then dropped. Elsewhere, and when the environment
// names a backend or a GL integration, it is the choice above.
class SoftwareSceneGraph {
public:
    // Before the QApplication, with its arguments.
    SoftwareSceneGraph(int argc, char** argv);

    // After the QApplication is made, before the first web view. Returns
    // why it chose the software scene graph, if it did.
    std::optional<QString> Choose();

private:
    bool withoutOpenGl_ = false;
};

}  // namespace quorvel::platform
