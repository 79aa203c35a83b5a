/*
 * Registers replacement singletons in the application's service collection. The launcher is
 * replaced on every call, while the release options and the model source are registered only when
 * their environment variables hold text, so an unset variable and an empty one both leave those
 * services alone.
 */
#include "loopback_services.h"

#include "app/composition_root.h"
#include "app/startup/model_source.h"
#include "platform/device/launcher.h"

#include <cstdio>

namespace quorvel::test {
namespace {

class RecordingLauncher : public platform::Launcher {
public:
    QCoro::Task<bool> OpenAsync(QUrl uri) override {
        std::printf("launcher opened %s\n", uri.toString(QUrl::FullyEncoded).toUtf8().constData());
        // A piped stdout is buffered in blocks, so without the flush a waiting test would not see
        // the line in time.
        std::fflush(stdout);
        // Reports success, so the caller carries on as if the address had been opened.
        co_return true;
    }
};

}  // namespace

void UseLoopbackServices(platform::ServiceCollection& services) {
    services.AddSingleton<platform::Launcher>(std::make_shared<RecordingLauncher>());
    if (const auto release = qEnvironmentVariable("QUORVEL_E2E_RELEASE_URL"); !release.isEmpty()) {
        // Starts from the application's own options and changes the address alone, so the other
        // settings stay as the application has them.
        auto options = CompositionRoot::CreateReleaseOptions();
        options->SiteUrl = QUrl(release);
        services.AddSingleton<update::ReleaseManagerOptions>(options);
    }
    if (const auto model = qEnvironmentVariable("QUORVEL_E2E_MODEL_URL"); !model.isEmpty()) {
        // A model server of the test's own may serve https with its own authority.
        services::model::ModelSource source{QUrl(model)};
        source.CertificateAuthorities = qEnvironmentVariable("QUORVEL_E2E_MODEL_CA");
        services.AddSingleton<services::model::ModelSource>(
            std::make_shared<services::model::ModelSource>(std::move(source)));
    }
}

}  // namespace quorvel::test
