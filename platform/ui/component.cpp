#include "platform/ui/component.h"

#include "platform/device/main_thread.h"
#include "base/errors.h"
#include "platform/ui/renderer.h"

namespace quorvel::platform {
namespace {

// Free coroutine, started on the main thread: it keeps the component alive
// while the work runs, and skips work whose component is already gone (a
// dispatch queued from another thread).
QCoro::Task<> RunOnDispatcher(std::weak_ptr<Component> weak, std::function<void()> sync,
                              std::function<QCoro::Task<>()> async) {
    auto self = weak.lock();
    if (!self) co_return;
    if (sync)
        sync();
    else
        co_await async();
}

QCoro::Task<> ReportFailure(std::weak_ptr<Component> weak, QCoro::Task<> work) {
    try {
        co_await std::move(work);
    } catch (...) {
        auto self = weak.lock();
        Renderer::Report(self.get(), QStringLiteral("a dispatched action"), std::current_exception());
    }
}

std::weak_ptr<Component> Owned(Component* component) {
    auto weak = component->weak_from_this();
    if (weak.expired()) throw InvalidOperation("a component must be owned by std::shared_ptr");
    return weak;
}

}  // namespace

Component::~Component() = default;

QCoro::Task<> Component::OnInitializedAsync() {
    co_return;
}

QCoro::Task<> Component::OnAfterRenderAsync(bool) {
    co_return;
}

QCoro::Task<> Component::DisposeAsync() {
    co_return;
}

std::optional<std::type_index> Component::LayoutType() const {
    return std::nullopt;
}

void Component::StateHasChanged() {
    if (!MainThread::IsMainThread()) {
        Dispatch([this] { StateHasChanged(); });
        return;
    }
    if (IsDisposed() || !renderer_) return;
    renderer_->ScheduleRender();
}

QCoro::Task<> Component::InvokeOnDispatcher(std::function<void()> sync, std::function<QCoro::Task<>()> async) {
    if (!MainThread::IsMainThread())
        throw InvalidOperation("InvokeAsync is awaited on the main thread; other threads use Dispatch");
    return RunOnDispatcher(Owned(this), std::move(sync), std::move(async));
}

void Component::DispatchOnDispatcher(std::function<void()> sync, std::function<QCoro::Task<>()> async) {
    auto weak = Owned(this);
    auto start = [weak, sync = std::move(sync), async = std::move(async)]() mutable {
        ReportFailure(weak, RunOnDispatcher(weak, std::move(sync), std::move(async)));
    };
    // A task is awaited on the thread that finishes it: begun here and
    // finished on the main thread, its awaiter could register after the end
    // and never be resumed, or race with the end over the list of awaiters.
    if (MainThread::IsMainThread())
        start();
    else
        MainThread::BeginInvokeOnMainThread(std::move(start));
}

}  // namespace quorvel::platform
