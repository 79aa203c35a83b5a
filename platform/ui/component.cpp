#include "platform/ui/component.h"

#include "platform/device/main_thread.h"
#include "base/errors.h"
#include "platform/ui/renderer.h"

namespace quorvel::platform {
namespace {

// Free coroutine: it holds the component weakly across the hop to the main
// thread, so a component destroyed meanwhile is never touched.
QCoro::Task<> RunOnDispatcher(std::weak_ptr<Component> weak, std::function<void()> sync,
                              std::function<QCoro::Task<>()> async) {
    co_await MainThread::InvokeOnMainThreadAsync([] {});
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
    return RunOnDispatcher(Owned(this), std::move(sync), std::move(async));
}

void Component::DispatchOnDispatcher(std::function<void()> sync, std::function<QCoro::Task<>()> async) {
    auto weak = Owned(this);
    ReportFailure(weak, RunOnDispatcher(weak, std::move(sync), std::move(async)));
}

}  // namespace quorvel::platform
