/*
 * Holds a shared service provider and refuses a null one at construction.
 */
#include "app/maui_app.h"

#include <stdexcept>

namespace quorvel {

MauiApp::MauiApp(std::shared_ptr<platform::ServiceProvider> services) : services_(std::move(services)) {
    // Tests the member, since the parameter has been moved from.
    if (!services_) throw std::invalid_argument("services must not be null");
}

}  // namespace quorvel
