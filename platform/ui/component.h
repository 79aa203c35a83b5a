#pragma once
// Base of every page and layout. State lives in members; Render draws the
// whole markup from it (see HtmlBuilder). Main-thread only, except Dispatch
// and StateHasChanged, which may be called from any thread.
//
// Lifecycle, driven by the renderer (or the router for pages and layouts):
//   OnInitializedAsync   once; the component renders at its first suspension
//                        and again when it completes
//   Render               after every event handler (at its first suspension
//                        and again at its end), and after StateHasChanged
//   OnAfterRenderAsync   after the patch of a render reached the page
//   DisposeAsync         when the router removes it; afterwards render
//                        requests are ignored
// Components are owned by std::shared_ptr (create them with
// std::make_shared): the renderer keeps a component alive while one of its
// handlers or lifecycle steps is suspended, so a disposed component's pending
// coroutines finish against a live object. An exception escaping any of
// these goes to the renderer's error hook and the application stays up.
//
// A lambda awaited in a handler captures only `this`, pointers or plain
// values, or is named first: see the GCC 12 note in platform/device/main_thread.h.
#include "platform/ui/renderer.h"

#include <QCoroTask>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeindex>

namespace quorvel::platform {

class HtmlBuilder;

class Component : public std::enable_shared_from_this<Component> {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    virtual void Render(HtmlBuilder& html) = 0;
    virtual QCoro::Task<> OnInitializedAsync();
    virtual QCoro::Task<> OnAfterRenderAsync(bool firstRender);
    virtual QCoro::Task<> DisposeAsync();

    // The layout a page asks for (registered in the RouteTable under this
    // type); none means the route table's default layout.
    virtual std::optional<std::type_index> LayoutType() const;

    // Requests a render; requests are coalesced into one render per turn of
    // the event loop. Ignored once the component is disposed.
    void StateHasChanged();

    // Runs `work` (returning void or QCoro::Task<>) at once, holding the
    // component until it ends; its exception reaches the awaiter. Main thread
    // only (InvalidOperation elsewhere): a task is awaited on the thread that
    // finishes it.
    template <typename F>
    QCoro::Task<> InvokeAsync(F work);
    // Fire-and-forget form, from any thread: at once on the main thread,
    // else queued to it. An exception goes to the error hook; work whose
    // component is gone by then is skipped.
    template <typename F>
    void Dispatch(F work);

    bool IsDisposed() const { return disposed_.load(); }

protected:
    // The renderer this component is attached to (null before initialisation).
    Renderer* HostRenderer() const { return renderer_.data(); }

private:
    friend class Renderer;

    QCoro::Task<> InvokeOnDispatcher(std::function<void()> sync, std::function<QCoro::Task<>()> async);
    void DispatchOnDispatcher(std::function<void()> sync, std::function<QCoro::Task<>()> async);

    QPointer<Renderer> renderer_;
    std::atomic<bool> disposed_{false};
    bool afterRenderCalled_ = false;
};

template <typename F>
QCoro::Task<> Component::InvokeAsync(F work) {
    if constexpr (std::is_void_v<std::invoke_result_t<F&>>)
        return InvokeOnDispatcher(std::move(work), nullptr);
    else
        return InvokeOnDispatcher(nullptr, std::move(work));
}

template <typename F>
void Component::Dispatch(F work) {
    if constexpr (std::is_void_v<std::invoke_result_t<F&>>)
        DispatchOnDispatcher(std::move(work), nullptr);
    else
        DispatchOnDispatcher(nullptr, std::move(work));
}

}  // namespace quorvel::platform
