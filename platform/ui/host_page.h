#pragma once
// The web page of the UI: lets the main frame show only the application's
// own address, refuses every other navigation and every new window, and
// remembers the native paths of files picked in its file dialog.
#include <QWebEnginePage>

#include <functional>

namespace quorvel::platform {

class NativeFileRegistry;

class HostPage : public QWebEnginePage {
    Q_OBJECT
public:
    // Shows the file dialog for a file input and returns the chosen paths.
    using FileChooser = std::function<QStringList(FileSelectionMode, const QStringList& oldFiles,
                                                  const QStringList& acceptedMimeTypes)>;

    HostPage(QWebEngineProfile* profile, NativeFileRegistry& nativeFiles, QObject* parent = nullptr);

    // Tests replace the dialog; the default is the web view's own dialog.
    void SetFileChooser(FileChooser chooser);

    static bool IsApplicationUrl(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override;

private:
    NativeFileRegistry& nativeFiles_;
    FileChooser chooser_;
};

}  // namespace quorvel::platform
