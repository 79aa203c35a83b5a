#include "app/app.h"
#include "app/app_icon.h"
#include "app/composition_root.h"
#include "app/main_page.h"
#include "app/window_reveal.h"
#include "core/application_files.h"
#include "base/errors.h"
#include "platform/ui/web_view_host.h"
#include "startup_fakes.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>

namespace quorvel {
namespace {

// The start-up page's update check answers at once with an offer, so the page
// stops at it: no request leaves the machine, and nothing is still running
// when a test ends.
void OfferAnUpdateAtOnce(platform::ServiceCollection& services) {
    auto updates = std::make_shared<test::FakeUpdateService>();
    updates->Result = test::OfferedUpdate();
    services.AddSingleton<update::IUpdateService>(updates);
}

class AppWindowTest : public ::testing::Test {
protected:
    QTemporaryDir folder_;
    platform::FileSystem fileSystem_{folder_.path(), QStringLiteral(QUORVEL_PACKAGE_DIR)};
    ApplicationHost host_ = CompositionRoot::CreateApplicationHost(fileSystem_, OfferAnUpdateAtOnce);
};

// The window manager, the task bar and the window switcher each pick a size.
TEST(AppIconTest, ComesInEverySizeTheBuildMadeFromTheSvg) {
    const auto icon = ApplicationIcon();
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
        EXPECT_FALSE(icon.pixmap(size).toImage().pixelColor(size / 2, size / 2).alpha() == 0) << "drawn, not empty";
    }
}

TEST_F(AppWindowTest, OpensAt1000By700AndNeverSmallerThan720By540) {
    App app;
    const auto window = app.CreateWindow(host_.Services());
    EXPECT_EQ(window->size(), QSize(1000, 700));
    EXPECT_EQ(window->minimumSize(), QSize(720, 540));
    window->resize(300, 200);
    EXPECT_EQ(window->size(), QSize(720, 540));
}

TEST_F(AppWindowTest, TitleIsTheApplicationCacheFolderName) {
    App app;
    const auto window = app.CreateWindow(host_.Services());
    EXPECT_EQ(window->windowTitle(), QDir(ApplicationCacheFolder(fileSystem_)).dirName());
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8(AppFolderName));
}

TEST_F(AppWindowTest, OnlyOneWindowIsEverMade) {
    App app;
    const auto window = app.CreateWindow(host_.Services());
    EXPECT_THROW(app.CreateWindow(host_.Services()), InvalidOperation);
}

TEST_F(AppWindowTest, EverythingBehindThePageIsDark) {
    App app;
    const auto window = app.CreateWindow(host_.Services());
    auto* page = qobject_cast<MainPage*>(window->centralWidget());
    ASSERT_NE(page, nullptr);
    // The web view's own background shows through wherever the page has not painted.
    EXPECT_EQ(page->WebView().page()->backgroundColor(), QColor(Qt::transparent));
    for (const QWidget* widget : {static_cast<QWidget*>(window.get()), static_cast<QWidget*>(page),
                                  static_cast<QWidget*>(&page->WebView())}) {
        EXPECT_EQ(widget->palette().color(QPalette::Window), QColor(32, 32, 32));
    }

    // Straight after showing, before the page could load, the middle is dark.
    window->show();
    const auto shot = window->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(shot.width() / 2, shot.height() / 2)), QColor(32, 32, 32));
}

// Quit can come before the page's first frame, and the frame in the same
// turn, before the quit that the closing posted: the window stays closed and
// the application ends.
TEST_F(AppWindowTest, AWindowClosedBeforeItsFirstFrameStaysClosedAndTheApplicationEnds) {
    App app;
    const auto window = app.CreateWindow(host_.Services());
    ShowOnceDrawn(*window);
    auto* page = qobject_cast<MainPage*>(window->centralWidget());
    ASSERT_NE(page, nullptr);
    QTimer::singleShot(0, window.get(), [&] {
        window->close();
        emit page->FirstFrameDrawn();
    });
    QTimer stillRunning;  // the quit was taken back
    stillRunning.callOnTimeout([] { QApplication::exit(1); });
    stillRunning.start(3000);
    EXPECT_EQ(QApplication::exec(), 0) << "the application did not end when its only window closed";
    EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace quorvel

// The web view needs its scheme registered before the application object exists.
int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    quorvel::platform::WebViewHost::RegisterScheme();
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
