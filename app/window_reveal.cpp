#include "app/window_reveal.h"

#include "app/main_page.h"

#include <QMainWindow>
#include <QTimer>

namespace quorvel {

Q_LOGGING_CATEGORY(WindowLog, "quorvel.window", QtInfoMsg)

void ShowOnceDrawn(QMainWindow& window, std::chrono::milliseconds longestWait) {
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    auto* wait = new QTimer(&window);
    wait->setSingleShot(true);
    const auto map = [&window, wait] {
        wait->stop();
        if (!window.testAttribute(Qt::WA_DontShowOnScreen)) return;
        // Closed meanwhile (a quit before the first frame): showing it again
        // would take back the quit that its closing started.
        if (!window.isVisible()) return;
        window.setAttribute(Qt::WA_DontShowOnScreen, false);
        // Lets show() map the window it takes for shown already.
        window.setAttribute(Qt::WA_WState_ExplicitShowHide, false);
        qCDebug(WindowLog) << "The window maps.";
        window.show();
    };
    if (auto* page = qobject_cast<MainPage*>(window.centralWidget()))
        QObject::connect(page, &MainPage::FirstFrameDrawn, wait, map);
    QObject::connect(wait, &QTimer::timeout, &window, [map, longestWait] {
        qCWarning(WindowLog) << "The page drew no frame within" << std::chrono::duration<double>(longestWait).count()
                             << "s; the window shows without it.";
        map();
    });
    wait->start(longestWait);
}

}  // namespace quorvel
