/*
 * Declares the layouts, the page for unknown addresses and the function that gathers them with the
 * contract pages into one route table. Disposal of the main layout leaves a flag behind, which a
 * test holding the object can still read afterwards.
 */
#pragma once
// Two layouts and the route table of the contract pages.
#include "contract_page.h"

#include "platform/ui/layout_component.h"
#include "platform/ui/route_table.h"

namespace quorvel::test {

class MainTestLayout : public platform::LayoutComponent {
public:
    void Render(platform::HtmlBuilder& html) override;
    QCoro::Task<> DisposeAsync() override;
    bool Disposed() const { return disposed_; }

private:
    bool disposed_ = false;
};

// Used by the second page, which names this type as its layout.
class OtherTestLayout : public platform::LayoutComponent {
public:
    void Render(platform::HtmlBuilder& html) override;
};

class NotFoundPage : public platform::Component {
public:
    void Render(platform::HtmlBuilder& html) override;
};

platform::RouteTable ContractRoutes(platform::NavigationManager& navigation, platform::IJSRuntime& js,
                                    std::shared_ptr<ErrorLog> errors, bool ticking);

}  // namespace quorvel::test
