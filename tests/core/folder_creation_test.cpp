/*
 * Runs CreateFolder on small arrangements inside a temporary directory and checks that the folder
 * then exists, or that the error gives the full path and the reason. Each row pairs a function
 * that prepares the directory with a relative path to create, and a reason of nullopt means
 * success.
 */
#include "core/folder_creation.h"

#include <gmock/gmock.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <string>

namespace quorvel {
namespace {

TEST(CreateFolderTest, MakesMissingLevelsOrSaysWhyNot) {
    struct Case {
        const char* name;
        std::function<void(const QDir& root)> arrange;
        const char* path;
        std::optional<std::string> reason;
    };
    // Builds an arranging step that makes the parent folders first, since opening a file for
    // writing does not create them. For "a/b" it makes the folder a and the empty file b in it.
    const auto file = [](const char* name) {
        return [name](const QDir& root) {
            QDir().mkpath(QFileInfo(root.filePath(QString::fromUtf8(name))).path());
            QFile(root.filePath(QString::fromUtf8(name))).open(QIODevice::WriteOnly);
        };
    };
    const Case cases[] = {
        {"MissingLevels", [](const QDir&) {}, "a/b/c", std::nullopt},
        {"AlreadyThere", [](const QDir& root) { root.mkpath(QStringLiteral("a/b")); }, "a/b", std::nullopt},
        {"ALinkToAFolder",
         [](const QDir& root) {
             root.mkpath(QStringLiteral("real"));
             QFile::link(root.filePath(QStringLiteral("real")), root.filePath(QStringLiteral("link")));
         },
         "link/inside", std::nullopt},
        {"AFileInItsPlace", file("a/b"), "a/b", "File exists"},
        {"AFileInAParentsPlace", file("a"), "a/b/c", "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory for each row, because "a" is a folder in one and a file in another.
        QTemporaryDir scratch;
        const QDir root(scratch.path());
        c.arrange(root);
        const QString path = root.filePath(QString::fromUtf8(c.path));
        try {
            CreateFolder(path);
            EXPECT_FALSE(c.reason) << "no error";
            EXPECT_TRUE(QFileInfo(path).isDir());
        } catch (const std::runtime_error& error) {
            // Stops a row that expected success here, before the empty reason is dereferenced
            // below.
            ASSERT_TRUE(c.reason) << error.what();
            EXPECT_EQ(error.what(), "Cannot create the folder " + path.toStdString() + ": " + *c.reason);
        }
    }
}

}  // namespace
}  // namespace quorvel
