/*
 * Builds the application host: the packaged font is registered first, then the file saver, and the
 * finished provider goes into a MauiApp. An unusable font throws, so no host is made without it.
 */
#include "app/maui_program.h"

#include "app/file_saver.h"
#include "platform/host/errors.h"
#include "platform/host/service_collection.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>

namespace quorvel {
namespace {

void ConfigureFonts(const platform::FileSystem& fileSystem) {
    const auto path = QDir(fileSystem.PackageDirectory()).filePath(QString::fromUtf8(AppFontFileName));
    const int id = QFontDatabase::addApplicationFont(path);
    const auto families = QFontDatabase::applicationFontFamilies(id);
    // Qt reports a file it cannot load with the id -1.
    if (id < 0 || families.isEmpty()) throw FileNotFound("No usable font at " + path.toStdString() + ".");
    // Fonts requested by the alias resolve to the family name read from the file.
    QFont::insertSubstitution(QString::fromUtf8(AppFontAlias), families.constFirst());
}

}  // namespace

MauiApp MauiProgram::CreateMauiApp() { return CreateMauiApp(platform::FileSystem::Current()); }

MauiApp MauiProgram::CreateMauiApp(const platform::FileSystem& fileSystem) {
    platform::ServiceCollection services;
    ConfigureFonts(fileSystem);

    services.AddSingleton<IFileSaver>(std::make_shared<FileSaver>());

    return MauiApp(services.BuildServiceProvider());
}

}  // namespace quorvel
