#pragma once
// The composition root: registers every process-wide service, in a fixed
// order, and builds the application host. Main thread, once per process,
// after the QApplication exists (the font needs it).
#include "app/application_host.h"
#include "platform/device/file_system.h"
#include "platform/host/service_collection.h"
#include "update/http_client.h"
#include "update/release_manager_options.h"

#include <QUrl>

#include <functional>
#include <memory>

namespace quorvel {

// The one font packaged with the application, in its regular and bold faces
// (headings keep their weight without the font on the system), and the
// family alias it is known by.
inline constexpr const char* AppFontFileNames[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
inline constexpr auto AppFontAlias = "QuorvelSans";

// The release service this build asks for newer versions.
inline constexpr auto ReleaseSiteUrl = "https://releases.quorvel.example/";
inline constexpr auto ReleaseProductCode = "quorvel-desktop";
inline constexpr auto ReleaseChannel = "production";

// Run after the shipped registrations; a type registered again there
// replaces them (test builds point the services at loopback servers).
using ServiceOverrides = std::function<void(platform::ServiceCollection&)>;

class CompositionRoot {
public:
    CompositionRoot() = delete;

    static ApplicationHost CreateApplicationHost();
    // The same, with packaged files taken from `fileSystem` (tests).
    static ApplicationHost CreateApplicationHost(const platform::FileSystem& fileSystem,
                                                 const ServiceOverrides& overrides = {});

    // The absolute address in `text`; std::invalid_argument otherwise.
    static QUrl ParseAbsoluteUrl(const char* text);
    // The release options of this build, from the three constants above.
    static std::shared_ptr<update::ReleaseManagerOptions> CreateReleaseOptions();
    // A new HTTP client for the release API client alone: base address
    // SiteUrl, 10 seconds up to the headers and 10 for the whole body.
    static std::shared_ptr<update::HttpClient> CreateReleaseHttpClient(
        const update::ReleaseManagerOptions& options);
};

}  // namespace quorvel
