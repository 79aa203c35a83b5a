// Test entry: GoogleTest inside a Qt application object, so event loops,
// timers and coroutines work. The GUI flavour also gives clipboard and widgets.
#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>

#ifdef QUORVEL_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
#ifdef QUORVEL_TEST_GUI
    // Tests never need a real display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    int result = 0;
    {
        TestApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
#ifdef __SANITIZE_ADDRESS__
    // The leak check runs at the normal exit.
    return result;
#else
    // As the application ends: without Qt Multimedia's exit-time teardown,
    // which now and then crashes on a late sound server event.
    std::fflush(nullptr);
    std::quick_exit(result);
#endif
}
