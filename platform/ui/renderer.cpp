/*
 * Turns a component tree into numbered patches for a sink, and runs handlers and lifecycle steps
 * as coroutines whose tasks nobody awaits. Render requests collect in pending_ and lead to a
 * queued RenderNow, which builds a new tree, diffs it against tree_ and sends the result. The
 * sink's acknowledgement of a batch releases the after-render steps stored for it. Events are
 * looked up in tree_, so it has to match what the page shows. Nothing is sent until OnSinkReady
 * follows SetSink.
 */
#include "platform/ui/renderer.h"

#include "base/error_text.h"
#include "platform/ui/component.h"
#include "platform/ui/html_builder.h"
#include "platform/ui/js_runtime.h"
#include "platform/ui/tree_diff.h"
#include "platform/ui/ui_log.h"

#include <QTimer>

namespace quorvel::platform {
namespace {

void LogError(const QString& where, std::exception_ptr error) {
    qCCritical(RenderLog).noquote() << "Unhandled error in" << where << ":" << DescribeError(error);
}

// The free coroutines below own the component for as long as they run: a
// component disposed meanwhile stays a valid object until they finish.

QCoro::Task<> RunHandler(std::shared_ptr<Component> owner, EventHandler handler, UiEvent event) {
    try {
        if (handler.Sync) {
            handler.Sync(event);
        } else {
            auto task = handler.Async(event);
            // A suspended handler gets a render for its state so far, such as a busy flag; the
            // request at the end shows the result, also after an error.
            if (!task.isReady()) owner->StateHasChanged();
            co_await std::move(task);
        }
    } catch (...) {
        Renderer::Report(owner.get(), QStringLiteral("an event handler"), std::current_exception());
    }
    owner->StateHasChanged();
}

QCoro::Task<> RunInitialize(std::shared_ptr<Component> component) {
    try {
        auto task = component->OnInitializedAsync();
        if (!task.isReady()) component->StateHasChanged();
        co_await std::move(task);
    } catch (...) {
        Renderer::Report(component.get(), QStringLiteral("component initialisation"), std::current_exception());
    }
    component->StateHasChanged();
}

// Asks for no render of its own: a render leads back here, so asking each time would never settle.
QCoro::Task<> RunAfterRender(std::shared_ptr<Component> component, bool firstRender) {
    try {
        co_await component->OnAfterRenderAsync(firstRender);
    } catch (...) {
        Renderer::Report(component.get(), QStringLiteral("an after-render step"), std::current_exception());
    }
}

QCoro::Task<> RunDispose(std::shared_ptr<Component> component) {
    try {
        co_await component->DisposeAsync();
    } catch (...) {
        Renderer::Report(component.get(), QStringLiteral("component disposal"), std::current_exception());
    }
}

}  // namespace

Renderer::Renderer(QObject* parent) : QObject(parent), hook_(LogError) {}

Renderer::~Renderer() = default;

void Renderer::SetErrorHook(ErrorHook hook) {
    // An empty hook brings back LogError, so hook_ can be called without a check.
    hook_ = hook ? std::move(hook) : ErrorHook(LogError);
}

void Renderer::Report(const Component* component, const QString& where, std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const JsDisconnectedException&) {
        // The view closed under a step that waited on the page: the
        // application is ending and the step has nothing left to do.
        qCDebug(RenderLog).noquote() << "The web view closed during" << where;
        return;
    } catch (...) {
    }
    if (component && component->renderer_)
        component->renderer_->ReportError(where, error);
    else
        LogError(where, error);
}

void Renderer::ReportError(const QString& where, std::exception_ptr error) {
    try {
        hook_(where, error);
    } catch (...) {
        LogError(QStringLiteral("the error hook"), std::current_exception());
    }
}

void Renderer::SetSink(PatchSink* sink) {
    sink_ = sink;
    sinkReady_ = false;
}

void Renderer::SetRoot(std::shared_ptr<Component> root) {
    root_ = std::move(root);
    InitializeComponent(root_);
    ScheduleRender();
}

void Renderer::InitializeComponent(const std::shared_ptr<Component>& component) {
    // Set first: OnInitializedAsync runs at once up to its first suspension, and Report finds the
    // hook through renderer_.
    component->renderer_ = this;
    RunInitialize(component);
}

void Renderer::DisposeComponent(const std::shared_ptr<Component>& component) {
    if (component->disposed_.exchange(true)) return;
    RunDispose(component);
}

void Renderer::ScheduleRender() {
    // The request is kept even while no sink is ready; OnSinkReady schedules it again. Three calls
    // in one turn of the event loop queue one timer and give one render.
    pending_ = true;
    if (queued_ || !sinkReady_) return;
    queued_ = true;
    QTimer::singleShot(0, this, [this] {
        queued_ = false;
        RenderIfPending();
    });
}

void Renderer::RenderIfPending() {
    if (pending_ && sinkReady_ && root_) RenderNow();
}

void Renderer::RenderNow() {
    // Cleared before building, so that a request made during the render survives it.
    pending_ = false;
    spare_.Clear();
    spare_.ReserveLike(tree_);
    HtmlBuilder html(spare_, &literals_);
    try {
        html.Child(root_);
        html.Finish();
    } catch (...) {
        // tree_ is untouched here, so the next diff still starts from what the page shows.
        ReportError(QStringLiteral("rendering"), std::current_exception());
        return;
    }
    // Diff also fills in spare_'s node ids, so it comes before the swap that makes this the tree
    // events are looked up in.
    auto patch = TreeDiff::Diff(tree_, spare_, nextId_);
    std::swap(tree_, spare_);
    const auto batch = ++batch_;
    // Stored before SendPatch, since a sink may acknowledge the batch inside that call.
    auto& steps = afterRender_[batch];
    for (const auto& component : html.RenderedComponents()) {
        steps.push_back({component, !component->afterRenderCalled_});
        component->afterRenderCalled_ = true;
    }
    sink_->SendPatch(batch, patch);
    emit Rendered(batch, patch);
}

void Renderer::OnSinkReady() {
    sinkReady_ = sink_ != nullptr;
    tree_.Clear();
    afterRender_.clear();
    if (root_) ScheduleRender();
}

void Renderer::OnPatchApplied(quint64 batch) {
    // Batches are applied in order: an acknowledgement covers earlier ones.
    while (!afterRender_.empty() && afterRender_.begin()->first <= batch) {
        // Taken out of the map before running, because a step may change the map. With batches 3,
        // 4 and 5 waiting, an acknowledgement of 4 runs 3, then 4, and leaves 5.
        auto steps = std::move(afterRender_.begin()->second);
        afterRender_.erase(afterRender_.begin());
        for (const auto& step : steps) {
            auto component = step.Owner.lock();
            if (component && !component->IsDisposed()) RunAfterRender(component, step.FirstRender);
        }
    }
}

void Renderer::DispatchEvent(std::uint32_t nodeId, UiEvent event) {
    const auto index = tree_.IndexOfId(nodeId);
    if (index == RenderTree::npos) return;
    // What the user typed is now the page's state: remember it as rendered,
    // so that re-rendering the same value writes nothing.
    auto& node = tree_.Nodes[index];
    // Done even when no handler follows. If the user typed "ab" and the component then renders
    // "a", the diff sees the difference and writes "a" back.
    if (event.Value && node.HasValue) node.Value = *event.Value;
    if (event.Checked && node.Checked >= 0) node.Checked = *event.Checked ? 1 : 0;
    const auto* handler = tree_.Handler(index, event.Type);
    if (!handler) return;
    auto owner = handler->Owner.lock();
    if (!owner || owner->IsDisposed()) return;
    // The handler is copied into the coroutine: a render while it is suspended replaces the tree
    // that holds the original.
    RunHandler(std::move(owner), *handler, std::move(event));
}

}  // namespace quorvel::platform
