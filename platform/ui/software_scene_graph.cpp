#include "platform/ui/software_scene_graph.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>

namespace quorvel::platform {
namespace {

// Asks the context the application already made for Qt WebEngine when
// there is one: making another costs about 10 ms under llvmpipe.
std::optional<QString> OpenGlRenderer() {
    QOpenGLContext own;
    QOpenGLContext* context = QOpenGLContext::globalShareContext();
    if (!context) {
        if (!own.create()) return std::nullopt;
        context = &own;
    }
    QOffscreenSurface surface;
    surface.setFormat(context->format());
    surface.create();
    if (!context->makeCurrent(&surface)) return std::nullopt;
    const auto* name = reinterpret_cast<const char*>(context->functions()->glGetString(GL_RENDERER));
    std::optional<QString> renderer;
    if (name) renderer = QString::fromLatin1(name);
    context->doneCurrent();
    return renderer;
}

}  // namespace

std::optional<QString> UseSoftwareSceneGraphWithoutGpu() {
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return std::nullopt;
    const auto renderer = OpenGlRenderer();
    if (!renderer || !(renderer->contains(QLatin1String("llvmpipe")) || renderer->contains(QLatin1String("softpipe"))))
        return std::nullopt;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return renderer;
}

}  // namespace quorvel::platform
