// The application as it ships, ending as soon as its first page is on
// screen: prints "first-page" and quits. The cold-start benchmark runs it.
#include "app/program.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QTimer>
#include <QWebEngineView>

#include <cstdio>

int main(int argc, char** argv) {
    return quorvel::Program::Run(argc, argv, [](QMainWindow& window) {
        auto* view = window.findChild<QWebEngineView*>();
        auto* poll = new QTimer(&window);
        poll->setInterval(2);
        QObject::connect(poll, &QTimer::timeout, view, [view, poll] {
            view->page()->runJavaScript(QStringLiteral("!!document.querySelector('[data-startup-layout], [data-page]')"),
                                        [poll](const QVariant& shown) {
                                            if (!shown.toBool() || !poll->isActive()) return;
                                            poll->stop();
                                            std::puts("first-page");
                                            std::fflush(stdout);
                                            QCoreApplication::quit();
                                        });
        });
        poll->start();
    });
}
