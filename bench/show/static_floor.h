#pragma once
// The floor the workspace is measured against: a bare QWebEngineView of the
// same Qt loading the same markup as a static page (the application's style
// sheets inlined, none of its scripts), timed from the load until the first
// frame after it is drawn. Main thread only.
#include <QString>
#include <QTemporaryDir>
#include <QWebEngineView>

namespace quorvel::bench {

class StaticFloor {
public:
    StaticFloor(int width, int height);

    // Loads `markup` as the content of the page's root element and returns
    // the milliseconds until the frame after the load event is drawn.
    double LoadMs(const QString& markup);

private:
    QTemporaryDir folder_;
    QString styles_;
    QWebEngineView view_;
    int loads_ = 0;
};

}  // namespace quorvel::bench
