#include "platform/ui/software_scene_graph.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>

namespace quorvel::platform {
namespace {

std::optional<QString> OpenGlRenderer() {
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.create() || !context.makeCurrent(&surface)) return std::nullopt;
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    std::optional<QString> renderer;
    if (name) renderer = QString::fromLatin1(name);
    context.doneCurrent();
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
