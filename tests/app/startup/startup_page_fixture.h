#pragma once
// The start-up page rendered into the test renderer, with a scripted update
// service and launcher, temporary application folders and a loopback model
// server: the fixture of the page's tests.
#include "app/startup/model_download.h"
#include "app/startup/model_download_lock.h"
#include "app/startup/startup.h"
#include "core/whisper_local_service.h"
#include "startup_fakes.h"
#include "support/fake_speech_engine.h"
#include "support/app_folders.h"
#include "support/http_server.h"
#include "support/ui/test_page_services.h"
#include "support/ui/test_renderer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <vector>

namespace quorvel::components::pages {

class StartupTest : public ::testing::Test {
protected:
    using HttpAnswer = test::HttpAnswer;
    using ModelSource = services::model::ModelSource;

    void SetUp() override {
        auto& services = page_.Registrations();
        services.AddSingleton<update::IUpdateService>(updates_);
        services.AddSingleton<platform::Launcher>(launcher_);
        services.AddSingleton<platform::FileSystem>(std::make_shared<platform::FileSystem>(folders_.FileSystem()));
        services.AddSingleton<ModelSource>(
            std::make_shared<ModelSource>(ModelSource{server_.BaseUrl().resolved(QUrl(QStringLiteral("model")))}));
        engine_->rejects = IsUnloadable;
        services.AddSingleton<SpeechEngine>(engine_);
        services.AddSingleton<WhisperLocalService>([this](platform::ServiceProvider&) {
            return std::make_shared<WhisperLocalService>(folders_.FileSystem(), engine_);
        });
        QObject::connect(&page_.Navigation, &platform::NavigationManager::LocationChanged, &page_.Navigation,
                         [this](const QString& uri) { history_.push_back(page_.Navigation.ToBaseRelativePath(uri)); });
        QObject::connect(&ui_.Renderer(), &platform::Renderer::Rendered, &ui_.Renderer(), [this] {
            if (const auto status = ui_.TryFind(QStringLiteral("div.startup-status[role=status]")))
                if (statuses_.empty() || statuses_.back() != status->Text()) statuses_.push_back(status->Text());
            if (const auto reason = ui_.TryFind(QStringLiteral("p.startup-reason")))
                if (reasons_.empty() || reasons_.back() != reason->Text()) reasons_.push_back(reason->Text());
        });
    }

    std::shared_ptr<Startup> Show() {
        auto page = std::make_shared<Startup>(page_.Page());
        ui_.Render(page);
        return page;
    }

    // As the window's close leaves the page: what it still runs stops.
    void Leave(const std::shared_ptr<Startup>& page) {
        ui_.Renderer().DisposeComponent(page);
        ui_.Settle();
    }

    void ShowAndWaitUntilDone() {
        Show();
        ui_.SettleUntil([this] { return !history_.empty() || PanelShown() || !Spinning(); }, std::chrono::seconds(120));
    }

    // A model file of `size` bytes that takes no disk space.
    void PlaceModel(qint64 size, QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner) {
        QDir().mkpath(folders_.CacheFolder());
        QFile file(folders_.ModelPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
        file.close();
        ASSERT_TRUE(file.setPermissions(permissions));
    }

    // A model file of `size` bytes that the speech engine rejects, as
    // whisper.cpp does a damaged one.
    void PlaceUnloadableModel(qint64 size) {
        PlaceModel(size);
        QFile file(folders_.ModelPath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.write(UnloadableMark);
    }
    static constexpr char UnloadableMark[] = "damaged";
    static bool IsUnloadable(const std::string& path) {
        QFile file(QString::fromStdString(path));
        return file.open(QIODevice::ReadOnly) && file.read(sizeof UnloadableMark - 1) == UnloadableMark;
    }

    static HttpAnswer Zeros(qint64 size, HttpAnswer::Framing framing = HttpAnswer::Framing::ContentLength) {
        HttpAnswer answer;
        answer.zeroBodyBytes = size;
        answer.framing = framing;
        return answer;
    }

    static mode_t ModeOf(const QString& path) {
        struct stat status {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
        return status.st_mode & 07777;
    }

    bool Spinning() const {
        const auto status = ui_.TryFind(QStringLiteral("div.startup-status"));
        return status && status->Html().contains(QStringLiteral("class=\"spinner\""));
    }
    QString Status() const { return ui_.Find(QStringLiteral("div.startup-status")).Text(); }
    // This page waits for another instance's download.
    bool Waiting() const {
        return ui_.TryFind(QStringLiteral("div.startup-status")) &&
               Status().startsWith(QStringLiteral("Another Quorvel window is downloading the speech model"));
    }
    bool PanelShown() const { return ui_.TryFind(QStringLiteral("section.release-panel")).has_value(); }
    // Lets the page run for `span`, for what must not happen meanwhile.
    void SettleFor(std::chrono::milliseconds span) {
        const auto until = std::chrono::steady_clock::now() + span;
        ui_.SettleUntil([until] { return std::chrono::steady_clock::now() > until; }, span + std::chrono::seconds(5));
    }
    QStringList Temporaries() const { return services::model::TemporaryDownloads(folders_.ModelPath()); }
    // Another instance's download lock and its partial file.
    std::unique_ptr<services::model::ModelDownloadLock> DownloadingElsewhere() {
        QDir().mkpath(folders_.CacheFolder());
        test::AppFolders::WriteFile(OthersPartial(), "another instance's download");
        return services::model::ModelDownloadLock::TryAcquire(folders_.ModelPath());
    }
    QString OthersPartial() const {
        return folders_.ModelPath() + QStringLiteral(".another") +
               QString::fromLatin1(services::model::TemporaryDownloadSuffix);
    }

    test::AppFolders folders_;
    test::HttpServer server_;
    std::shared_ptr<test::FakeUpdateService> updates_ = std::make_shared<test::FakeUpdateService>();
    std::shared_ptr<test::FakeLauncher> launcher_ = std::make_shared<test::FakeLauncher>();
    test::TestPageServices page_;
    test::TestRenderer ui_;
    std::vector<QString> history_;
    std::vector<QString> statuses_;
    std::vector<QString> reasons_;
    std::shared_ptr<test::FakeSpeechEngine> engine_ = std::make_shared<test::FakeSpeechEngine>();
};

// The window's navigation dies with the window; a page left while its check,
// launcher call or download is outstanding must not reach it afterwards.
class LeftStartupTest : public StartupTest {
protected:
    std::shared_ptr<Startup> ShowWithOwnNavigation() {
        navigation_ = std::make_unique<platform::NavigationManager>();
        services_ = std::make_unique<platform::PageServices>(
            platform::PageServices{page_.Page().Services, *navigation_, page_.Js});
        auto page = std::make_shared<Startup>(*services_);
        ui_.Render(page);
        return page;
    }

    void Leave(const std::shared_ptr<Startup>& page) {
        StartupTest::Leave(page);
        navigation_.reset();
    }

    std::unique_ptr<platform::NavigationManager> navigation_;
    std::unique_ptr<platform::PageServices> services_;
};

}  // namespace quorvel::components::pages
