/*
 * Builds the container and the page's services together on the first call; later calls return them
 * without building again.
 */
#include "support/ui/test_page_services.h"

namespace quorvel::test {

const platform::PageServices& TestPageServices::Page() {
    if (!page_) {
        services_ = registrations_.BuildServiceProvider();
        page_ = std::make_unique<platform::PageServices>(platform::PageServices{*services_, Navigation, Js});
    }
    return *page_;
}

}  // namespace quorvel::test
