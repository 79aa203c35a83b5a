#include "platform/ui/software_scene_graph.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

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

bool BackendChosen() {
    return qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND");
}

// Qt's platform will be X11: named, or the default with an X display and
// no Wayland one.
bool OnX11(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return false;
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return qgetenv("QT_QPA_PLATFORM") == "xcb";
    return qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

// The X display offers no direct rendering and no vendor's own OpenGL, so
// Mesa's software rasteriser is all OpenGL could be there.
bool XDisplayWithoutGpu() {
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection(xcb_connect(nullptr, nullptr),
                                                                                  xcb_disconnect);
    if (xcb_connection_has_error(connection.get())) return false;
    const char* const names[] = {"DRI3", "DRI2", "NV-GLX"};
    xcb_query_extension_cookie_t cookies[std::size(names)];
    for (std::size_t i = 0; i < std::size(names); ++i)
        cookies[i] = xcb_query_extension(connection.get(), std::strlen(names[i]), names[i]);
    bool withoutGpu = true;
    for (const auto& cookie : cookies) {
        const std::unique_ptr<xcb_query_extension_reply_t, void (*)(void*)> reply(
            xcb_query_extension_reply(connection.get(), cookie, nullptr), std::free);
        if (!reply || reply->present) withoutGpu = false;
    }
    return withoutGpu;
}

// Qt WebEngine makes a shared OpenGL context while the QApplication is
// made, and looks for an OpenGL integration when it starts Chromium, in any
// case. With OpenGL kept out on purpose nothing is missing: their warnings
// would only alarm. Everything else goes where it went.
bool SaysOpenGlIsAbsent(const QString& message) {
    return message.startsWith(u"QXcbIntegration: Cannot create platform OpenGL context") ||
           message.trimmed() == u"No suitable graphics backend found";
}

// Qt has one message handler for the process: the one it had before stays
// beside it, set once, before the QApplication.
QtMessageHandler handlerBefore = nullptr;

void WithoutOpenGlAbsentWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && SaysOpenGlIsAbsent(message)) return;
    handlerBefore(type, context, message);
}

}  // namespace

SoftwareSceneGraph::SoftwareSceneGraph(int argc, char** argv) {
    if (BackendChosen() || qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION") || !OnX11(argc, argv) ||
        !XDisplayWithoutGpu())
        return;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    handlerBefore = qInstallMessageHandler(WithoutOpenGlAbsentWarnings);
    withoutOpenGl_ = true;
}

std::optional<QString> SoftwareSceneGraph::Choose() {
    if (!withoutOpenGl_) return UseSoftwareSceneGraphWithoutGpu();
    // Read while the QApplication was made; the processes this one starts
    // (a browser for a link) choose for themselves.
    qunsetenv("QT_XCB_GL_INTEGRATION");
    return QStringLiteral("an X display without direct rendering");
}

std::optional<QString> UseSoftwareSceneGraphWithoutGpu() {
    if (BackendChosen()) return std::nullopt;
    const auto renderer = OpenGlRenderer();
    if (!renderer || !(renderer->contains(QLatin1String("llvmpipe")) || renderer->contains(QLatin1String("softpipe"))))
        return std::nullopt;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return renderer;
}

}  // namespace quorvel::platform
