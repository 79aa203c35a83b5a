#pragma once
// Answers the application's save dialogs for end-to-end tests, which cannot
// reach Qt's own dialogs over the web view's debugging port: each save dialog
// is accepted at once with its suggested file name inside a test folder.
// Prints "save dialog <suggested name>" on stdout before accepting.
// Also prints "clipboard <text as JSON>" whenever the clipboard's text changes,
// so a test can read what was copied.
#include <QObject>
#include <QString>

namespace quorvel::test {

class SaveDialogAnswer : public QObject {
    Q_OBJECT
public:
    SaveDialogAnswer(QString folder, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString folder_;
};

// Prints the clipboard's text on every change.
void EchoClipboard(QObject* context);

}  // namespace quorvel::test
