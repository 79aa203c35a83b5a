#include "app/file_saver.h"
#include "base/errors.h"
#include "support/event_loop.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QTemporaryDir>

#include <optional>

namespace quorvel {
namespace {

using test::spinUntil;
using test::wait;

QCoro::Task<> Save(FileSaver& saver, QString name, QByteArray content, std::stop_token token,
                   std::optional<platform::FileSaverResult>* result) {
    *result = co_await saver.SaveAsync(std::move(name), std::move(content), token);
}

QFileDialog* OpenDialog() {
    QFileDialog* found = nullptr;
    spinUntil([&found] {
        for (auto* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (dialog && dialog->isVisible()) found = dialog;
        }
        return found != nullptr;
    });
    return found;
}

bool IsCanceled(const platform::FileSaverResult& result) {
    try {
        std::rethrow_exception(result.Exception);
    } catch (const OperationCanceled&) {
        return true;
    } catch (...) {
        return false;
    }
}

class FileSaverTest : public ::testing::Test {
protected:
    // Starts a save and returns its dialog; the caller answers it.
    QFileDialog* StartSave(const QString& name, const QByteArray& content) {
        task_.emplace(Save(saver_, name, content, stop_.get_token(), &result_));
        return OpenDialog();
    }

    platform::FileSaverResult Finish() {
        wait(std::move(*task_));
        return *result_;
    }

    QTemporaryDir folder_;
    FileSaver saver_;
    std::stop_source stop_;
    std::optional<QCoro::Task<>> task_;
    std::optional<platform::FileSaverResult> result_;
};

TEST_F(FileSaverTest, WritesTheExactBytesWhereTheUserSaid) {
    const QByteArray content = "caf\xc3\xa9 \xf0\x9f\x8e\x99\nline two";
    auto* dialog = StartSave("Transcript 1.txt", content);
    EXPECT_THAT(dialog->selectedFiles().value(0).toStdString(), ::testing::EndsWith("Transcript 1.txt"));
    const auto target = folder_.filePath("chosen.txt");
    dialog->selectFile(target);
    static_cast<QDialog*>(dialog)->accept();

    const auto result = Finish();
    ASSERT_TRUE(result.IsSuccessful());
    EXPECT_EQ(result.FilePath, target);
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), content);
}

TEST_F(FileSaverTest, WithoutADocumentsFolderTheNameIsSuggestedInTheHomeFolder) {
    const auto home = qgetenv("HOME");
    const auto config = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", folder_.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", folder_.filePath("config").toUtf8());
    auto* dialog = StartSave("Transcript 2.txt", "text");
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", config);
    EXPECT_EQ(dialog->selectedFiles().value(0), folder_.filePath("Transcript 2.txt"));
    static_cast<QDialog*>(dialog)->accept();

    const auto result = Finish();
    ASSERT_TRUE(result.IsSuccessful()) ;
    EXPECT_EQ(result.FilePath, folder_.filePath("Transcript 2.txt"));
    EXPECT_TRUE(QFile::exists(result.FilePath));
}

TEST_F(FileSaverTest, DismissedDialogIsACancellation) {
    StartSave("a.srt", "x")->reject();
    const auto result = Finish();
    EXPECT_FALSE(result.IsSuccessful());
    EXPECT_TRUE(IsCanceled(result));
    EXPECT_TRUE(result.FilePath.isEmpty());
}

TEST_F(FileSaverTest, CancellationClosesTheDialog) {
    // The saver may already have deleted the dialog when the task ends.
    const QPointer<QFileDialog> dialog = StartSave("a.vtt", "x");
    stop_.request_stop();
    const auto result = Finish();
    EXPECT_TRUE(IsCanceled(result));
    EXPECT_TRUE(!dialog || !dialog->isVisible());
}

TEST_F(FileSaverTest, WriteFailureIsAnErrorThatNamesThePath) {
    // A folder where the file should be: the write cannot succeed.
    const auto target = folder_.filePath("taken");
    ASSERT_TRUE(QDir(folder_.path()).mkpath("taken/inner"));
    auto* dialog = StartSave("a.txt", "x");
    dialog->selectFile(target);
    static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
    const auto result = Finish();
    ASSERT_FALSE(result.IsSuccessful());
    EXPECT_FALSE(IsCanceled(result));
    try {
        std::rethrow_exception(result.Exception);
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("taken"));
    }
    EXPECT_TRUE(QFileInfo(target).isDir());
}

}  // namespace
}  // namespace quorvel
