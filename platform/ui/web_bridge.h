#pragma once
// The C++ end of the bridge script (web/bridge.js), published on the page's
// QWebChannel as "bridge". It carries the renderer's patches to the page and
// DOM events back, runs script calls for IJSRuntime, streams file-input
// bytes, and keeps the page's history in step with the NavigationManager.
// WebViewHost wires it up; tests of the protocol can drive the slots directly.
#include "platform/ui/js_runtime.h"
#include "platform/ui/patch_sink.h"
#include "platform/ui/reply.h"

#include <QByteArray>
#include <QObject>

#include <map>

namespace quorvel::platform {

class NativeFileRegistry;
class NavigationManager;
class Renderer;

class WebBridge : public QObject, public PatchSink, public IJSRuntime {
    Q_OBJECT
public:
    WebBridge(Renderer& renderer, NavigationManager& navigation, const NativeFileRegistry& nativeFiles,
              QObject* parent = nullptr);
    ~WebBridge() override;

    void SendPatch(quint64 batch, const QString& patch) override;
    QCoro::Task<QJsonValue> InvokeAsync(QString identifier, QJsonArray args) override;
    // Reads a range of a file the page holds for a file input's change event.
    QCoro::Task<QByteArray> ReadFileChunkAsync(qint64 fileSet, int index, qint64 offset, qint64 length);

public slots:
    // Called by the bridge script.
    void ready(const QString& href);
    void patchApplied(double batch);
    // Applying a patch threw: the page cleared what it showed and waits for
    // `resync` before it applies patches again.
    void patchFailed(double batch, const QString& error);
    void dispatchEvent(const QString& eventJson);
    void callCompleted(double callId, bool succeeded, const QString& resultJson);
    void fileChunk(double requestId, const QString& base64, const QString& error);
    void locationChanged(const QString& href);

signals:
    // Received by the bridge script.
    void patch(double batch, const QString& patch);
    // Patches sent before this were built on what the page no longer shows;
    // the ones after it start from an empty page.
    void resync();
    void call(double callId, const QString& identifier, const QString& argsJson);
    void readFile(double requestId, double fileSet, int index, double offset, double length);
    void pushHistory(const QString& href);

private:
    template <typename CallError>
    void FailPending(const QString& why);

    Renderer& renderer_;
    NavigationManager& navigation_;
    const NativeFileRegistry& nativeFiles_;
    double nextRequest_ = 1;
    std::map<double, Reply<QJsonValue>> calls_;
    std::map<double, Reply<QByteArray>> reads_;
};

}  // namespace quorvel::platform
