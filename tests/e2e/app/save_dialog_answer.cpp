/*
 * Watches the whole application for save dialogs being shown and accepts each with its suggested
 * name in a fixed folder, and separately echoes clipboard changes. Both report through one helper
 * that prints a line and flushes it, so a test reading a pipe sees it at once.
 */
#include "save_dialog_answer.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <cstdio>

namespace quorvel::test {
namespace {

void PrintLine(const QString& kind, const QString& text) {
    std::printf("%s %s\n", qPrintable(kind), text.toUtf8().constData());
    std::fflush(stdout);
}

}  // namespace

SaveDialogAnswer::SaveDialogAnswer(QString folder, QObject* parent) : QObject(parent), folder_(std::move(folder)) {
    // A filter on the application object sees the events of the other objects in its thread, so
    // dialogs need not be known in advance.
    qApp->installEventFilter(this);
}

bool SaveDialogAnswer::eventFilter(QObject* watched, QEvent* event) {
    auto* dialog = qobject_cast<QFileDialog*>(watched);
    // Dialogs for opening files are left alone.
    if (event->type() == QEvent::Show && dialog && dialog->acceptMode() == QFileDialog::AcceptSave) {
        // After the show has finished, as a user would answer.
        QTimer::singleShot(0, dialog, [this, dialog] {
            // The suggestion is read before the directory changes. Only its last part is kept, so
            // "/home/notes.txt" becomes "notes.txt"; with no selection the name is empty.
            const auto name = QFileInfo(dialog->selectedFiles().value(0)).fileName();
            PrintLine(QStringLiteral("save dialog"), name);
            dialog->setDirectory(folder_);
            dialog->selectFile(QDir(folder_).filePath(name));
            // Through QDialog, where accept() is public; the file dialog's own runs.
            static_cast<QDialog*>(dialog)->accept();
        });
    }
    // The event is only observed, and the dialog still receives its show event.
    return QObject::eventFilter(watched, event);
}

void EchoClipboard(QObject* context) {
    auto* clipboard = QGuiApplication::clipboard();
    QObject::connect(clipboard, &QClipboard::dataChanged, context, [clipboard] {
        // A JSON document holds an array or an object, not a bare string, so the text is wrapped
        // in an array and the brackets are cut off again: ["a"] becomes "a" in its quotes. JSON
        // escapes line breaks, which keeps each echo on one line.
        const auto json = QJsonDocument(QJsonArray{clipboard->text()}).toJson(QJsonDocument::Compact);
        PrintLine(QStringLiteral("clipboard"), QString::fromUtf8(json.mid(1, json.size() - 2)));
    });
}

}  // namespace quorvel::test
