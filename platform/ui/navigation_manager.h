#pragma once
// The current address of the component UI and in-application navigation.
// NavigateTo resolves the address against BaseUri, adds a history entry and
// never reloads the host page; the router follows LocationChanged. Addresses
// outside the application are refused. Main thread only.
//
//   navigation.NavigateTo("/workspace");
#include <QObject>
#include <QString>
#include <QUrl>

namespace quorvel::platform {

class NavigationManager : public QObject {
    Q_OBJECT
public:
    static constexpr auto DefaultBaseUri = "quorvel://app/";

    explicit NavigationManager(const QString& baseUri = QString::fromLatin1(DefaultBaseUri), QObject* parent = nullptr);

    QString BaseUri() const { return base_.toString(); }
    QString Uri() const { return current_.toString(); }
    // The path of an address of this application relative to BaseUri,
    // without query and fragment: "" for the root, "about" for "/about".
    QString ToBaseRelativePath(const QString& uri) const;

    // Shows `uri` (absolute, or relative to BaseUri) with a new history
    // entry; throws std::invalid_argument for an address elsewhere.
    void NavigateTo(const QString& uri);

    // The page's own history moved (back/forward) or the page (re)started.
    void NotifyLocationChanged(const QString& uri);

signals:
    // `pushHistory` is true when the change came from NavigateTo, so the page
    // must add a history entry; false when the page already shows it.
    void LocationChanged(const QString& uri, bool pushHistory);

private:
    QUrl Resolve(const QString& uri) const;

    QUrl base_;
    QUrl current_;
};

}  // namespace quorvel::platform
