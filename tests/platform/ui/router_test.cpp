// Routing, layouts, navigation and disposal, through the contract pages.
#include "contract_fixture.h"
#include "platform/ui/html_builder.h"

#include <QJsonObject>
#include <QSignalSpy>

namespace quorvel::test {
namespace {

using RouterTest = ContractFixture;

TEST_F(RouterTest, RootShowsTheFirstPageInTheDefaultLayout) {
    EXPECT_TRUE(ui.TryFind("div[data-layout=main]").has_value());
    EXPECT_EQ(ui.Find("h1").Text(), "Contract");
    EXPECT_TRUE(std::dynamic_pointer_cast<MainTestLayout>(router->CurrentLayout()));
}

// Holding the old page and layout keeps them alive, so their disposal can still be checked after
// the router has moved on.
TEST_F(RouterTest, NavigationSwapsPageAndLayoutAndDisposesTheOldOnes) {
    const auto firstPage = Page();
    const auto firstLayout = std::dynamic_pointer_cast<MainTestLayout>(router->CurrentLayout());
    ui.Click(ui.Find("#go-second"));
    EXPECT_EQ(ui.Find("h1").Text(), "Second");
    EXPECT_TRUE(ui.TryFind("div[data-layout=other]").has_value());
    EXPECT_TRUE(firstPage->Disposed());
    EXPECT_TRUE(firstPage->IsDisposed());
    EXPECT_TRUE(firstLayout->Disposed()) << "a page with another layout disposes the old layout";
    EXPECT_EQ(navigation.ToBaseRelativePath(navigation.Uri()), "second");
}

// An unknown path shows the not-found page in the same layout type, so the router must keep the
// layout object itself, not make an equal one.
TEST_F(RouterTest, PagesOfTheSameLayoutShareOneLayoutInstance) {
    const auto layout = router->CurrentLayout();
    navigation.NavigateTo("/no-such-page");
    ui.Settle();
    EXPECT_EQ(ui.Find("#not-found").Text(), "Nothing here");
    EXPECT_EQ(router->CurrentLayout(), layout);
    EXPECT_FALSE(std::dynamic_pointer_cast<MainTestLayout>(layout)->Disposed());
}

// Navigating to the address already shown still replaces the page. Holding the first one also
// keeps its address from being reused, which would spoil the pointer comparison.
TEST_F(RouterTest, EveryNavigationMakesANewPage) {
    const auto first = Page();
    navigation.NavigateTo("/");
    ui.Settle();
    EXPECT_NE(Page(), first);
    EXPECT_TRUE(first->Disposed());
    EXPECT_EQ(ui.Find("#click-count").Text(), "0");
}

TEST_F(RouterTest, NavigateToAddsAHistoryEntryAndRefusesOtherSites) {
    QSignalSpy changes(&navigation, &platform::NavigationManager::LocationChanged);
    navigation.NavigateTo("second");
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].toString(), "quorvel://app/second");
    EXPECT_TRUE(changes[0][1].toBool());
    // Another scheme, a local file, and the application's own scheme with a different host:
    // comparing the scheme alone would let the last one through.
    for (const char* elsewhere : {"https://example.com/", "file:///etc/passwd", "quorvel://other/"})
        EXPECT_THROW(navigation.NavigateTo(elsewhere), std::invalid_argument) << elsewhere;
}

TEST_F(RouterTest, FocusMovesAfterEachNavigation) {
    const auto focusCalls = [&] { return js.CallsTo(platform::Router::FocusFunction).size(); };
    // The fixture's first navigation has already made one call, so the counts start at one.
    EXPECT_EQ(focusCalls(), 1u);
    ui.Click(ui.Find("#go-second"));
    EXPECT_EQ(focusCalls(), 2u);
    EXPECT_EQ(js.CallsTo(platform::Router::FocusFunction).back().Args, QJsonArray{"h1"});
}

TEST_F(RouterTest, ADisposedPagesSuspendedHandlerFinishesSafelyAndDoesNotRender) {
    js.Hold("testhost.echo");
    js.SetResult("testhost.echo", QJsonObject{{"text", "late"}, {"number", 1}});
    // Weak, so that the test does not itself keep the page alive. The call is held before the
    // click, which leaves the handler suspended inside the page while the navigation disposes it.
    std::weak_ptr<ContractPage> weak = Page();
    ui.Click(ui.Find("#call-ok"));
    navigation.NavigateTo("/second");
    ui.Settle();
    ASSERT_FALSE(weak.expired()) << "the suspended handler keeps its page alive";
    // Counted after settling, so the navigation's own patches are included and a later increase
    // could only come from the resumed handler.
    const auto patches = ui.Patches().size();
    js.Release("testhost.echo");
    ui.Settle();
    EXPECT_EQ(ui.Patches().size(), patches) << "a disposed page's render requests are ignored";
    EXPECT_TRUE(weak.expired()) << "released once the handler finished";
    EXPECT_TRUE(ui.Errors().isEmpty());
}

TEST_F(RouterTest, EventsForADisposedPageAreIgnored) {
    const auto clicker = ui.Find("#clicker");
    // Kept so that the event meets a page that is disposed but still exists. The element is also
    // looked up before navigating, because its id is needed once it has left the page.
    const auto page = Page();
    navigation.NavigateTo("/second");
    ui.Settle();
    EXPECT_FALSE(clicker.Exists());
    ui.Renderer().DispatchEvent(clicker.Id(), TestRenderer::MakeEvent("click"));
    EXPECT_TRUE(ui.Errors().isEmpty());
}

}  // namespace
}  // namespace quorvel::test
