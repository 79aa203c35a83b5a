#pragma once
// The application's routes: route text -> page factory, the layouts by type,
// the default layout, the page for an address that matches no route, and the
// selector that receives focus after each navigation.
//
//   RouteTable routes;
//   routes.AddLayout<MainLayout>([&] { return std::make_shared<MainLayout>(nav); })
//         .AddLayout<StartupLayout>([] { return std::make_shared<StartupLayout>(); })
//         .SetDefaultLayout<MainLayout>()
//         .AddPage("/", [&] { return std::make_shared<Startup>(...); })
//         .SetNotFound([] { return std::make_shared<NotFound>(); })
//         .SetFocusSelector("h1");
//
// A page names its layout by overriding Component::LayoutType(); routes match
// the address's path exactly, ignoring case, query and fragment.
#include "platform/ui/layout_component.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <typeindex>
#include <vector>

namespace quorvel::platform {

using PageFactory = std::function<std::shared_ptr<Component>()>;
using LayoutFactory = std::function<std::shared_ptr<LayoutComponent>()>;

class RouteTable {
public:
    RouteTable& AddPage(const QString& route, PageFactory page);
    template <typename Layout>
    RouteTable& AddLayout(LayoutFactory layout) { return AddLayout(typeid(Layout), std::move(layout)); }
    RouteTable& AddLayout(std::type_index type, LayoutFactory layout);
    template <typename Layout>
    RouteTable& SetDefaultLayout() { defaultLayout_ = std::type_index(typeid(Layout)); return *this; }
    RouteTable& SetNotFound(PageFactory page);
    RouteTable& SetFocusSelector(const QString& selector);

    // The page factory for a path ("/about"); the not-found page when none
    // matches; null when there is neither.
    const PageFactory* Match(const QString& path) const;
    // The layout factory for the type, or for the default layout when the
    // page names none; null when the page is to be shown without a layout.
    const LayoutFactory* Layout(std::optional<std::type_index> named) const;
    std::optional<std::type_index> DefaultLayout() const { return defaultLayout_; }
    const QString& FocusSelector() const { return focusSelector_; }

private:
    std::vector<std::pair<QString, PageFactory>> pages_;
    std::map<std::type_index, LayoutFactory> layouts_;
    std::optional<std::type_index> defaultLayout_;
    PageFactory notFound_;
    QString focusSelector_;
};

}  // namespace quorvel::platform
