#include "platform/ui/asset_scheme_handler.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QWebEngineUrlRequestJob>

namespace quorvel::platform {
namespace {

QByteArray MimeType(const QString& path) {
    static const std::pair<const char*, const char*> types[] = {
        {".html", "text/html"},  {".js", "text/javascript"}, {".css", "text/css"},
        {".svg", "image/svg+xml"}, {".png", "image/png"},    {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},    {".json", "application/json"},
    };
    for (const auto& [extension, type] : types)
        if (path.endsWith(QLatin1String(extension))) return type;
    return "application/octet-stream";
}

}  // namespace

AssetSchemeHandler::AssetSchemeHandler(QStringList roots, QString hostPage, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), roots_(std::move(roots)), hostPage_(std::move(hostPage)) {}

QString AssetSchemeHandler::Locate(const QString& path) const {
    // The channel script ships inside Qt WebChannel itself.
    if (path == u"/qwebchannel.js") return QStringLiteral(":/qtwebchannel/qwebchannel.js");
    if (path.contains(u"..")) return {};
    for (const auto& root : roots_) {
        const auto candidate = root + path;
        if (path.size() > 1 && QFileInfo(candidate).isFile()) return candidate;
    }
    // A missing file is missing; only route addresses fall back to the page.
    if (path.section(u'/', -1).contains(u'.')) return {};
    for (const auto& root : roots_) {
        const auto page = root + u'/' + hostPage_;
        if (QFileInfo(page).isFile()) return page;
    }
    return {};
}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const auto url = job->requestUrl();
    if (job->requestMethod() != "GET" || url.host() != QLatin1String(Host)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const auto path = Locate(url.path());
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto* buffer = new QBuffer(job);
    buffer->setData(file.readAll());
    job->reply(MimeType(path), buffer);
}

}  // namespace quorvel::platform
