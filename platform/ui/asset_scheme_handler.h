#pragma once
// Serves the packaged web assets (Qt resources) under quorvel://app/. Any
// path that is not an asset gets the host page, so a reload at a route shows
// the application again. Nothing else is served.
#include <QStringList>
#include <QWebEngineUrlSchemeHandler>

namespace quorvel::platform {

class AssetSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    static constexpr auto Scheme = "quorvel";
    static constexpr auto Host = "app";

    // `roots` are resource folders searched in order (":/web"); the host
    // page is `hostPage` in the first root that has it.
    AssetSchemeHandler(QStringList roots, QString hostPage, QObject* parent = nullptr);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    QString Locate(const QString& path) const;

    QStringList roots_;
    QString hostPage_;
};

}  // namespace quorvel::platform
