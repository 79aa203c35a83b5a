#include "bench/show/static_floor.h"

#include "bench/support/web_view_timing.h"

#include <QFile>
#include <QUrl>

#include <stdexcept>

namespace quorvel::bench {
namespace {

QString Resource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("missing resource " + path.toStdString());
    return QString::fromUtf8(file.readAll());
}

}  // namespace

StaticFloor::StaticFloor(int width, int height) {
    if (!folder_.isValid()) throw std::runtime_error("cannot create a temporary folder");
    for (const auto* sheet : {"base.css", "app.css", "workspace.css", "startup.css"})
        styles_ += Resource(QStringLiteral(":/web/") + QLatin1String(sheet));
    view_.resize(width, height);
    view_.show();
}

double StaticFloor::LoadMs(const QString& markup) {
    // The title marks the first frame drawn after the load; a file of its
    // own per load, so that no cache answers for it.
    const auto path = folder_.filePath(QStringLiteral("floor-%1.html").arg(++loads_));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the static page");
    file.write(QStringLiteral(
                   "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>loading</title><style>%1</style>"
                   "</head><body><div id=\"app\">%2</div><script>addEventListener('load', () => "
                   "requestAnimationFrame(() => setTimeout(() => { document.title = 'drawn'; }, 0)));</script>"
                   "</body></html>")
                   .arg(styles_, markup)
                   .toUtf8());
    file.close();
    bool drawn = false;
    const auto connection = QObject::connect(&view_, &QWebEngineView::titleChanged, &view_,
                                             [&drawn](const QString& title) { drawn = drawn || title == "drawn"; });
    const auto start = Clock::now();
    view_.load(QUrl::fromLocalFile(path));
    SpinUntil([&] { return drawn; });
    const double ms = Milliseconds(Clock::now() - start);
    QObject::disconnect(connection);
    QFile::remove(path);
    return ms;
}

}  // namespace quorvel::bench
