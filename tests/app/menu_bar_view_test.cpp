/*
 * Builds the menus as the application does, shows them in a real QMenuBar and checks what a user
 * meets there: texts, access keys, shortcuts and the effect of each trigger. The fixture runs the
 * whole path once per test, from the standard menu bar through AppDelegate's additions to
 * ShowMenuBar, and the tests then work on the resulting QActions, found by position or by object
 * name. Two channels reach beyond the fixture, the AboutRequested notification and Qt's URL
 * handlers, so a test that hooks into either has to unhook before its locals go away.
 */
#include "app/app_delegate.h"
#include "app/app_menu_commands.h"
#include "app/menu_bar_view.h"
#include "app/standard_menu_bar.h"

#include <gmock/gmock.h>

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QUrl>

#include <vector>

namespace quorvel {
namespace {

using ::testing::ElementsAre;

// Stands in for the system browser: records what it was asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
    // Set before the trigger to make open() throw after it has recorded the address.
    bool fail = false;
public slots:
    // Qt calls the handler by its name, so this has to be a slot known to moc; that is why the
    // class has Q_OBJECT and the .moc file is included at the end.
    void open(const QUrl& url) {
        opened.push_back(url);
        if (fail) throw std::runtime_error("no browser");
    }
};

// Separators become "---", so that the expected lists also fix where a section begins and ends.
QStringList Texts(const QList<QAction*>& actions) {
    QStringList texts;
    for (const auto* action : actions) texts << (action->isSeparator() ? "---" : action->text());
    return texts;
}

QAction* ActionNamed(QMenuBar& bar, const QString& identifier) {
    auto* action = bar.findChild<QAction*>(identifier);
    // A null action would crash the test at trigger(); the exception fails it with the missing
    // identifier instead.
    if (!action) throw std::out_of_range("no action " + identifier.toStdString());
    return action;
}

class MenuBarViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Quitting is counted instead of ending the test process.
        MenuBuilder builder(MenuSystem::Main, StandardMenuBar(QStringLiteral("Quorvel"), [this] { ++quits; }));
        AppDelegate().BuildMenu(builder);
        ShowMenuBar(builder.Menus(), bar);
    }

    QMenuBar bar;
    int quits = 0;
};

TEST_F(MenuBarViewTest, ShowsTheApplicationMenuWithItsSectionAndTheHelpMenu) {
    ASSERT_THAT(Texts(bar.actions()), ElementsAre("&Quorvel", "&Help"));
    EXPECT_THAT(Texts(bar.actions()[0]->menu()->actions()),
                ElementsAre("Check for &Updates…", "---", "&Quit Quorvel"));
    EXPECT_THAT(Texts(bar.actions()[1]->menu()->actions()), ElementsAre("&About Quorvel", "&Support"));
}

// Alt with a menu's key opens it, and a key in an open menu chooses its item:
// each needs a key of its own among its neighbours.
TEST_F(MenuBarViewTest, EveryMenuAndItemHasAnAccessKeyOfItsOwn) {
    // Keys must differ within one level, not across levels: Alt+Q opens "&Quorvel" on the bar and
    // also belongs to "&Quit Quorvel" inside that menu.
    std::vector<QList<QAction*>> levels{bar.actions()};
    for (auto* action : bar.actions()) levels.push_back(action->menu()->actions());
    for (const auto& level : levels) {
        QSet<QKeySequence> keys;
        for (const auto* action : level) {
            if (action->isSeparator()) continue;
            SCOPED_TRACE(action->text().toStdString());
            // The key comes from the ampersand in the text, so "&Help" gives Alt+H and a text
            // without one gives an empty sequence.
            const auto key = QKeySequence::mnemonic(action->text());
            EXPECT_FALSE(key.isEmpty());
            EXPECT_FALSE(keys.contains(key));
            keys.insert(key);
        }
    }
}

TEST_F(MenuBarViewTest, OnlyQuitHasAShortcut) {
    // The search is recursive, so it covers the items inside the menus as well as the menus
    // themselves.
    for (auto* action : bar.findChildren<QAction*>()) {
        SCOPED_TRACE(action->text().toStdString());
        const auto expected = action->objectName() == "action.quit" ? QKeySequence(Qt::CTRL | Qt::Key_Q) : QKeySequence();
        EXPECT_EQ(action->shortcut(), expected);
    }
}

TEST_F(MenuBarViewTest, TriggeredActionsRunTheirHandlers) {
    int abouts = 0;
    platform::NotificationHandler onAbout([&] { ++abouts; });
    AppMenuCommands::AboutRequested.Subscribe(onAbout);
    ActionNamed(bar, "quorvel.action.about")->trigger();
    ActionNamed(bar, "action.quit")->trigger();
    // AboutRequested outlives this test, while the handler refers to the local counter.
    AppMenuCommands::AboutRequested.Unsubscribe(onAbout);
    EXPECT_EQ(abouts, 1);
    EXPECT_EQ(quits, 1);
}

TEST_F(MenuBarViewTest, SupportOpensTheSupportPageInTheBrowser) {
    UrlRecorder browser;
    QDesktopServices::setUrlHandler("https", &browser, "open");
    ActionNamed(bar, "quorvel.action.support")->trigger();
    // The handler is registered for the whole process and points to a local object, so it is
    // removed before the object is destroyed.
    QDesktopServices::unsetUrlHandler("https");
    EXPECT_THAT(browser.opened, ElementsAre(QUrl(SupportUrl)));
}

TEST_F(MenuBarViewTest, SupportNeverThrowsWhenTheBrowserFails) {
    UrlRecorder browser;
    browser.fail = true;
    QDesktopServices::setUrlHandler("https", &browser, "open");
    EXPECT_NO_THROW(ActionNamed(bar, "quorvel.action.support")->trigger());
    QDesktopServices::unsetUrlHandler("https");
    // Shows that the browser was really asked, so the silence above is a handled failure and not a
    // skipped call.
    EXPECT_THAT(browser.opened, ElementsAre(QUrl(SupportUrl)));
}

}  // namespace
}  // namespace quorvel

#include "menu_bar_view_test.moc"
