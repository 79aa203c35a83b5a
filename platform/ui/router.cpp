/*
 * Swaps the page and layout in page_ and layout_ when the address changes, and leaves drawing and
 * lifecycle steps to the renderer. OnInitializedAsync subscribes and shows the first address;
 * later ones reach the same Show through the signal. Show raises focusPending_, which the next
 * after-render step uses up.
 */
#include "platform/ui/router.h"

#include "platform/ui/html_builder.h"
#include "platform/ui/renderer.h"

namespace quorvel::platform {

Router::Router(RouteTable routes, NavigationManager& navigation, IJSRuntime* js)
    : routes_(std::move(routes)), navigation_(navigation), js_(js) {}

Router::~Router() {
    QObject::disconnect(subscription_);
}

QCoro::Task<> Router::OnInitializedAsync() {
    // The context is navigation_, so the connection does not end with the router: the captured
    // this has to be disconnected by DisposeAsync or the destructor.
    subscription_ = QObject::connect(&navigation_, &NavigationManager::LocationChanged, &navigation_,
                                     [this](const QString& uri, bool) {
                                         if (IsDisposed()) return;
                                         try {
                                             Show(uri);
                                         } catch (...) {
                                             Renderer::Report(this, QStringLiteral("navigation"),
                                                              std::current_exception());
                                         }
                                     });
    Show(navigation_.Uri());
    co_return;
}

void Router::Show(const QString& uri) {
    auto* renderer = HostRenderer();
    const auto* factory = routes_.Match(navigation_.ToBaseRelativePath(uri));
    auto page = factory ? (*factory)() : nullptr;

    std::shared_ptr<LayoutComponent> oldLayout;
    const auto named = page ? page->LayoutType() : std::nullopt;
    const auto wanted = named ? named : routes_.DefaultLayout();
    // A page that names no layout counts as naming the default, so moving between it and a page
    // that names the default type keeps the instance.
    if (!page || wanted != layoutType_ || !layout_) {
        oldLayout = std::move(layout_);
        const auto* layoutFactory = page ? routes_.Layout(named) : nullptr;
        layout_ = layoutFactory ? (*layoutFactory)() : nullptr;
        layoutType_ = layout_ ? wanted : std::nullopt;
        if (layout_) renderer->InitializeComponent(layout_);
    }
    auto oldPage = std::exchange(page_, std::move(page));
    if (layout_) layout_->SetBody(page_);
    if (page_) renderer->InitializeComponent(page_);
    // Disposed once their successors are in place. Events for the old nodes can still arrive until
    // the next render; DispatchEvent drops them because their owner is disposed.
    if (oldPage) renderer->DisposeComponent(oldPage);
    if (oldLayout) renderer->DisposeComponent(oldLayout);
    focusPending_ = true;
    StateHasChanged();
}

void Router::Render(HtmlBuilder& html) {
    if (layout_)
        html.Child(layout_);
    else
        html.Child(page_);
}

QCoro::Task<> Router::OnAfterRenderAsync(bool) {
    if (!focusPending_) co_return;
    // Cleared before the call, so later renders leave the focus where the user put it.
    focusPending_ = false;
    if (!js_ || routes_.FocusSelector().isEmpty()) co_return;
    QJsonArray args;
    args.append(routes_.FocusSelector());
    co_await js_->InvokeVoidAsync(QString::fromLatin1(FocusFunction), args);
}

QCoro::Task<> Router::DisposeAsync() {
    // Comes first, so that no navigation creates another page during disposal.
    QObject::disconnect(subscription_);
    auto* renderer = HostRenderer();
    if (page_) renderer->DisposeComponent(page_);
    if (layout_) renderer->DisposeComponent(layout_);
    co_return;
}

}  // namespace quorvel::platform
