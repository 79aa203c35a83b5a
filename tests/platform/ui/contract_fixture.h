#pragma once
// The contract pages under the router, rendered by a test renderer.
#include "contract_layouts.h"
#include "platform/ui/router.h"
#include "support/ui/test_js_runtime.h"
#include "support/ui/test_renderer.h"

#include <gmock/gmock.h>

namespace quorvel::test {

class ContractFixture : public testing::Test {
protected:
    void SetUp() override {
        router = std::make_shared<platform::Router>(ContractRoutes(navigation, js, errors, false), navigation, &js);
        ui.Render(router);
    }
    std::shared_ptr<ContractPage> Page() const { return std::dynamic_pointer_cast<ContractPage>(router->CurrentPage()); }

    platform::NavigationManager navigation;
    TestJsRuntime js;
    std::shared_ptr<ErrorLog> errors = std::make_shared<ErrorLog>();
    TestRenderer ui;
    std::shared_ptr<platform::Router> router;
};

}  // namespace quorvel::test
