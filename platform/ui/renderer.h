#pragma once
// Renders a root component (normally the Router) into a PatchSink: keeps the
// previous tree, diffs the new one by position and sends only the changes.
// Also the component dispatcher: DOM events come in through DispatchEvent,
// run their handler and re-render; lifecycle steps run through it; every
// exception that escapes a handler or lifecycle step ends at the one error
// hook. Main thread only.
//
//   Renderer renderer;
//   renderer.SetErrorHook([](const QString& where, std::exception_ptr e) { ... });
//   renderer.SetSink(&bridge);          // WebBridge, or a test sink
//   renderer.SetRoot(router);           // initialises and renders it
#include "platform/ui/patch_sink.h"
#include "platform/ui/render_tree.h"
#include "platform/ui/ui_string.h"

#include <QObject>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace quorvel::platform {

class Component;

using ErrorHook = std::function<void(const QString& where, std::exception_ptr error)>;

class Renderer : public QObject {
    Q_OBJECT
public:
    explicit Renderer(QObject* parent = nullptr);
    ~Renderer() override;

    // The one place escaped exceptions go; the default logs them.
    void SetErrorHook(ErrorHook hook);
    // Reports through the component's renderer, or logs when it has none. A
    // step cut short by the view closing (JsDisconnectedException) is no error.
    static void Report(const Component* component, const QString& where, std::exception_ptr error);

    // Null detaches (renders wait until a sink is set and ready).
    void SetSink(PatchSink* sink);
    // Sets, initialises and renders the root component.
    void SetRoot(std::shared_ptr<Component> root);

    // Attaches a component and starts OnInitializedAsync; renders at its
    // first suspension and when it completes.
    void InitializeComponent(const std::shared_ptr<Component>& component);
    // Marks the component disposed (render requests ignored from now on) and
    // runs DisposeAsync; its failure goes to the error hook.
    void DisposeComponent(const std::shared_ptr<Component>& component);

    void ScheduleRender();
    // Renders now if anything asked for it (tests call it to settle).
    void RenderIfPending();
    bool RenderPending() const { return pending_; }

    // The page was (re)loaded: it shows nothing, so the next render sends all.
    void OnSinkReady();
    void OnPatchApplied(quint64 batch);
    // A DOM event for the node with `nodeId`; stale ids are ignored.
    void DispatchEvent(std::uint32_t nodeId, UiEvent event);

    // The last rendered tree, with node ids.
    const RenderTree& Tree() const { return tree_; }

signals:
    // Emitted after each render with the patch that was sent.
    void Rendered(quint64 batch, const QString& patch);

private:
    void RenderNow();
    void ReportError(const QString& where, std::exception_ptr error);

    ErrorHook hook_;
    PatchSink* sink_ = nullptr;
    bool sinkReady_ = false;
    bool pending_ = false;
    bool queued_ = false;
    std::shared_ptr<Component> root_;
    // Before the trees: their texts may share the cache's characters.
    LiteralCache literals_;
    RenderTree tree_;
    RenderTree spare_;
    std::uint32_t nextId_ = 1;
    quint64 batch_ = 0;
    struct AfterRender {
        std::weak_ptr<Component> Owner;
        bool FirstRender;
    };
    std::map<quint64, std::vector<AfterRender>> afterRender_;
};

}  // namespace quorvel::platform
