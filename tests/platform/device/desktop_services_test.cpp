// Launcher, browser and clipboard through the real Qt services. Opening an
// address goes to a URL handler registered for a test scheme, so nothing
// outside the process is started.
#include "platform/device/browser.h"
#include "platform/device/clipboard.h"
#include "platform/device/launcher.h"
#include "support/event_loop.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace quorvel::platform {
namespace {

class UrlCatcher : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { opened << url; }

public:
    QList<QUrl> opened;
};

TEST(DesktopServicesTest, LauncherAndBrowserHandTheAddressToTheSystem) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("quorveltest", &catcher, "open");
    EXPECT_TRUE(test::wait(Launcher::Default().OpenAsync(QUrl("quorveltest://download/file.dmg"))));
    EXPECT_TRUE(test::wait(Browser::Default().OpenAsync(QUrl("quorveltest://support/"), BrowserLaunchMode::SystemPreferred)));
    QDesktopServices::unsetUrlHandler("quorveltest");
    EXPECT_EQ(catcher.opened, (QList<QUrl>{QUrl("quorveltest://download/file.dmg"), QUrl("quorveltest://support/")}));
}

TEST(DesktopServicesTest, ClipboardTakesText) {
    const auto text = QString::fromUtf8("line one\nline \xF0\x9F\x98\x80");
    test::wait(Clipboard::Default().SetTextAsync(text));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
}

}  // namespace
}  // namespace quorvel::platform

#include "desktop_services_test.moc"
