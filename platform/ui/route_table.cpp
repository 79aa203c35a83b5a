/*
 * Collects page and layout factories and picks the ones for an address; it creates no page or
 * layout itself. Router asks for the page first, then for the layout that page names.
 */
#include "platform/ui/route_table.h"

#include <stdexcept>

namespace quorvel::platform {
namespace {

// "about/" and "/about" both become "/about"; the size check keeps "/" itself.
QString Normalise(QString path) {
    if (!path.startsWith(u'/')) path.prepend(u'/');
    if (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
    return path;
}

}  // namespace

RouteTable& RouteTable::AddPage(const QString& route, PageFactory page) {
    if (!page) throw std::invalid_argument("page");
    pages_.emplace_back(Normalise(route), std::move(page));
    return *this;
}

RouteTable& RouteTable::AddLayout(std::type_index type, LayoutFactory layout) {
    if (!layout) throw std::invalid_argument("layout");
    layouts_[type] = std::move(layout);
    return *this;
}

RouteTable& RouteTable::SetNotFound(PageFactory page) {
    notFound_ = std::move(page);
    return *this;
}

RouteTable& RouteTable::SetFocusSelector(const QString& selector) {
    focusSelector_ = selector;
    return *this;
}

const PageFactory* RouteTable::Match(const QString& path) const {
    const auto wanted = Normalise(path);
    // Routes are tried in the order added, so the first of two equal ones wins. The pointer leads
    // into pages_ and may dangle once another page is added.
    for (const auto& [route, page] : pages_)
        if (route.compare(wanted, Qt::CaseInsensitive) == 0) return &page;
    return notFound_ ? &notFound_ : nullptr;
}

const LayoutFactory* RouteTable::Layout(std::optional<std::type_index> named) const {
    const auto type = named ? named : defaultLayout_;
    if (!type) return nullptr;
    auto found = layouts_.find(*type);
    // A type without a registration throws; null is kept for a page that names no layout when
    // there is no default.
    if (found == layouts_.end()) throw std::out_of_range("no layout registered for " + std::string(type->name()));
    return &found->second;
}

}  // namespace quorvel::platform
