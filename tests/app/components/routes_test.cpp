/*
 * Renders the application's route table through the real router over test services and checks
 * which page and layout show, what enters the history, and which layouts are kept or disposed. The
 * fixture registers the services, starts recording location changes and only then renders the
 * router. Tests move by direct navigation or by the static menu commands, and let the UI settle
 * before they look. The update check is held from set-up to tear-down, so the start-up page does
 * not move on by itself.
 */
#include "app/app_menu_commands.h"
#include "app/components/about.h"
#include "app/components/main_layout.h"
#include "app/components/not_found.h"
#include "app/components/page_routes.h"
#include "app/components/startup_layout.h"
#include "app/components/transcribe.h"
#include "app/routes.h"
#include "app/startup/startup.h"
#include "app/startup/updates.h"
#include "platform/ui/router.h"
#include "startup_fakes.h"
#include "support/ui/test_page_services.h"
#include "support/ui/test_renderer.h"
#include "workspace_fakes.h"

#include <gmock/gmock.h>

#include <QTemporaryDir>

#include <typeindex>

namespace quorvel::components {
namespace {

using layout::MainLayout;
using layout::StartupLayout;
using namespace pages;

class RoutesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration comes before the router is rendered, because the first render already
        // creates the start-up page, which needs these services.
        workspace_.Register(page_.Registrations());
        // The start-up page stays in its check.
        updates_->Answer.Set();
        page_.Registrations().AddSingleton<update::IUpdateService>(updates_);
        page_.Registrations().AddSingleton<platform::Launcher>(std::make_shared<test::FakeLauncher>());
        page_.Registrations().AddSingleton<services::model::ModelSource>(
            std::make_shared<services::model::ModelSource>());
        // Connected before the router exists, so a history entry made by the first render would be
        // recorded too. Paths are kept relative to the base, which is why tests compare with
        // "about" and not a full address.
        QObject::connect(&navigation_, &platform::NavigationManager::LocationChanged, &navigation_,
                         [this](const QString& uri, bool pushHistory) {
                             if (pushHistory) history_.push_back(navigation_.ToBaseRelativePath(uri));
                         });
        router_ = std::make_shared<platform::Router>(Routes::Table(page_.Page()), navigation_, &js_);
        ui_.Render(router_);
    }

    // The pages go as at the window's close; the held check then ends, so
    // the start-up page's initialisation does not outlive the test.
    void TearDown() override {
        ui_.Renderer().DisposeComponent(router_);
        updates_->Answer.Release();
        ui_.Settle();
    }

    // Settles before it returns, so callers can check the new page and layout at once.
    void Go(const char* route) {
        navigation_.NavigateTo(QString::fromLatin1(route));
        ui_.Settle();
    }

    // The pointer is dereferenced so that typeid yields the type of the actual page; applied to
    // the pointer, it would name only the declared pointer type.
    std::type_index PageType() const { return typeid(*router_->CurrentPage()); }
    std::type_index LayoutType() const { return typeid(*router_->CurrentLayout()); }
    QString Path() const { return navigation_.ToBaseRelativePath(navigation_.Uri()); }

    test::WorkspaceFakes workspace_;
    std::shared_ptr<test::FakeUpdateService> updates_ = std::make_shared<test::FakeUpdateService>();
    test::TestPageServices page_;
    // This reference and js_ bind to members of page_, so page_ has to stay declared above them:
    // members are initialised in declaration order.
    platform::NavigationManager& navigation_ = page_.Navigation;
    test::TestJsRuntime& js_ = page_.Js;
    test::TestRenderer ui_;
    std::shared_ptr<platform::Router> router_;
    std::vector<QString> history_;
};

// The types are held as std::type_index because std::type_info cannot be copied or stored by
// value. The marker is the name of an attribute that the layout puts on its elements.
struct RouteCase {
    const char* route;
    std::type_index page;
    std::type_index layout;
    const char* marker;
};

TEST_F(RoutesTest, EveryRouteShowsItsPageInItsLayout) {
    // The last route stands for any address without a page of its own: it shows NotFound, and does
    // so inside MainLayout.
    const RouteCase cases[] = {
        {StartupRoute, typeid(Startup), typeid(StartupLayout), StartupLayout::Marker},
        {WorkspaceRoute, typeid(Transcribe), typeid(MainLayout), MainLayout::Marker},
        {AboutRoute, typeid(About), typeid(MainLayout), MainLayout::Marker},
        {UpdatesRoute, typeid(Updates), typeid(MainLayout), MainLayout::Marker},
        {"/no/such/page", typeid(NotFound), typeid(MainLayout), MainLayout::Marker},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        Go(c.route);
        EXPECT_EQ(PageType(), c.page);
        EXPECT_EQ(LayoutType(), c.layout);
        // Exactly two div elements carry the marker, so a layout drawn twice or only in part would
        // change the count.
        EXPECT_EQ(ui_.FindAll(QStringLiteral("div[%1]").arg(QString::fromLatin1(c.marker))).size(), 2u);
        // Every page has the element that takes the focus after a navigation.
        EXPECT_TRUE(ui_.Markup().contains(QStringLiteral("<h1")));
    }
    const auto focusCalls = js_.CallsTo(QString::fromLatin1(platform::Router::FocusFunction));
    ASSERT_FALSE(focusCalls.empty());
    // Only the latest call is compared, that is, the one that belongs to the last navigation of
    // the loop.
    EXPECT_EQ(focusCalls.back().Args.at(0).toString(), QString::fromLatin1(Routes::FocusSelector));
}

TEST_F(RoutesTest, TheRootShowsTheStartupPageFirst) {
    EXPECT_EQ(Path(), QString());
    EXPECT_EQ(PageType(), std::type_index(typeid(Startup)));
    EXPECT_EQ(LayoutType(), std::type_index(typeid(StartupLayout)));
    // Showing the first page is not a step the user could go back from, so it must not push an
    // entry.
    EXPECT_TRUE(history_.empty());
}

TEST_F(RoutesTest, BothLayoutsDrawTheSameFrame) {
    // Looks the elements up anew on each call, so the same lambda describes whichever layout shows
    // at that moment. Tag and class are compared, as the elements themselves differ between
    // layouts.
    const auto frame = [this] {
        auto outer = ui_.Find(QStringLiteral("div.app-frame"));
        auto inner = ui_.Find(QStringLiteral("div.app-body"));
        return std::pair(outer.Tag() + outer.Attribute("class").value_or(""),
                         inner.Tag() + inner.Attribute("class").value_or(""));
    };
    const auto startupFrame = frame();
    Go(WorkspaceRoute);
    EXPECT_EQ(frame(), startupFrame);
    // Shows that the start-up layout really has gone; otherwise the equal frames could simply be
    // the same frame read twice.
    EXPECT_FALSE(ui_.TryFind(QStringLiteral("[%1]").arg(StartupLayout::Marker)).has_value());
}

TEST_F(RoutesTest, PagesOfOneLayoutShareOneLayoutInstance) {
    Go(WorkspaceRoute);
    // Both are taken before the two navigations. Afterwards the layout must be the same live
    // object, while the page must have been disposed and replaced, although the route is the same.
    const auto layout = router_->CurrentLayout();
    const auto workspace = router_->CurrentPage();
    Go(AboutRoute);
    Go(WorkspaceRoute);
    EXPECT_EQ(router_->CurrentLayout(), layout);
    EXPECT_FALSE(layout->IsDisposed());
    EXPECT_NE(router_->CurrentPage(), workspace) << "each navigation makes a new page";
    EXPECT_TRUE(workspace->IsDisposed());
}

TEST_F(RoutesTest, MenuCommandsDoNothingDuringStartup) {
    // No MainLayout is shown at this point, so the requests must change neither the page nor the
    // history.
    AppMenuCommands::RequestAbout();
    AppMenuCommands::RequestUpdateCheck();
    ui_.Settle();
    EXPECT_EQ(PageType(), std::type_index(typeid(Startup)));
    EXPECT_TRUE(history_.empty());
}

TEST_F(RoutesTest, MenuCommandsNavigateFromMainLayoutWithAHistoryEntryEach) {
    Go(WorkspaceRoute);
    const auto layout = router_->CurrentLayout();
    // Drops whatever the way to the workspace recorded, so the list checked below holds only the
    // menu's entries.
    history_.clear();

    AppMenuCommands::RequestAbout();
    ui_.Settle();
    EXPECT_EQ(PageType(), std::type_index(typeid(About)));
    AppMenuCommands::RequestUpdateCheck();
    ui_.Settle();
    EXPECT_EQ(Path(), QStringLiteral("updates"));
    EXPECT_EQ(PageType(), std::type_index(typeid(Updates)));

    // The match is exact in order and length, so a command handled twice would fail here as well.
    EXPECT_THAT(history_, ::testing::ElementsAre("about", "updates"));
    EXPECT_EQ(router_->CurrentLayout(), layout);
}

TEST_F(RoutesTest, DisposedMainLayoutNoLongerHearsTheMenu) {
    Go(WorkspaceRoute);
    const auto layout = router_->CurrentLayout();
    Go(StartupRoute);  // another layout: MainLayout goes
    // The rest proves nothing while the layout is still alive, so the test ends here if it was not
    // disposed.
    ASSERT_TRUE(layout->IsDisposed());
    history_.clear();
    AppMenuCommands::RequestAbout();
    AppMenuCommands::RequestUpdateCheck();
    ui_.Settle();
    EXPECT_TRUE(history_.empty());
}

TEST_F(RoutesTest, DisposingThePageTreeUnsubscribesTheMenu) {
    Go(WorkspaceRoute);
    history_.clear();
    // TearDown disposes the same router again, so DisposeComponent has to accept a component that
    // is already disposed.
    ui_.Renderer().DisposeComponent(router_);
    ui_.Settle();
    AppMenuCommands::RequestAbout();
    ui_.Settle();
    EXPECT_TRUE(history_.empty());
}

}  // namespace
}  // namespace quorvel::components
