#include "app/startup/app_info_version_provider.h"
#include "app/startup/store_update_service.h"
#include "app/startup/update_adapter_texts.h"

#include "base/errors.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace quorvel::services::updates {
namespace {

class CountingVersionProvider : public update::IInstalledVersionProvider {
public:
    QString GetInstalledVersion() override {
        ++calls;
        return QStringLiteral("3.4.5");
    }
    int calls = 0;
};

TEST(StoreUpdateServiceTest, AlwaysUpToDateWithANewResult) {
    auto provider = std::make_shared<CountingVersionProvider>();
    StoreUpdateService service(provider);
    std::shared_ptr<const update::UpdateCheckResult> previous;
    for (const bool bypassCache : {false, true, false}) {
        const auto result = quorvel::test::wait(service.CheckForUpdatesAsync(bypassCache, {}));
        EXPECT_EQ(result->Status, update::UpdateCheckStatus::UpToDate);
        EXPECT_EQ(result->InstalledVersion, QStringLiteral("3.4.5"));
        EXPECT_EQ(result->PlatformKey, StoreEditionPlatformKey.toString());
        EXPECT_EQ(result->Message, StoreEditionUpdateMessage.toString());
        EXPECT_FALSE(result->Release || result->RetryAfterUtc);
        EXPECT_TRUE(result->CanContinue());
        EXPECT_NE(result, previous);
        previous = result;
    }
    EXPECT_EQ(provider->calls, 3);
}

TEST(StoreUpdateServiceTest, CancelledTokenFailsBeforeTheProviderIsAsked) {
    auto provider = std::make_shared<CountingVersionProvider>();
    StoreUpdateService service(provider);
    std::stop_source source;
    source.request_stop();
    EXPECT_THROW(quorvel::test::wait(service.CheckForUpdatesAsync(false, source.get_token())), OperationCanceled);
    EXPECT_EQ(provider->calls, 0);
}

TEST(AppInfoVersionProviderTest, PassesTheApplicationVersionOnUnchanged) {
    const QString original = QCoreApplication::applicationVersion();
    AppInfoVersionProvider provider;
    for (const QString& version : {QStringLiteral("2.0.0-beta.1"), QStringLiteral(" 1.0 ")}) {
        QCoreApplication::setApplicationVersion(version);
        EXPECT_EQ(provider.GetInstalledVersion(), version);
    }
    QCoreApplication::setApplicationVersion(original);
}

}  // namespace
}  // namespace quorvel::services::updates
