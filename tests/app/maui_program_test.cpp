#include "app/file_saver.h"
#include "app/maui_program.h"
#include "platform/host/errors.h"

#include <gmock/gmock.h>

#include <QFont>
#include <QTemporaryDir>

namespace quorvel {
namespace {

class MauiProgramTest : public ::testing::Test {
protected:
    QTemporaryDir cache_;
    platform::FileSystem fileSystem_{cache_.path(), QStringLiteral(QUORVEL_PACKAGE_DIR)};
};

TEST_F(MauiProgramTest, EveryServiceIsOneInstanceForTheProcess) {
    const auto app = MauiProgram::CreateMauiApp(fileSystem_);
    auto& services = app.Services();
    EXPECT_EQ(services.GetRequiredService<IFileSaver>(), services.GetRequiredService<IFileSaver>());
}

TEST_F(MauiProgramTest, ThePackagedFontIsKnownByItsAlias) {
    MauiProgram::CreateMauiApp(fileSystem_);
    // Qt keeps substitutions in lower case.
    EXPECT_EQ(QFont::substitute(QString::fromUtf8(AppFontAlias)).toLower().toStdString(), "dejavu sans");
}

TEST_F(MauiProgramTest, MissingFontStopsTheComposition) {
    QTemporaryDir emptyPackage;
    const platform::FileSystem withoutFont(cache_.path(), emptyPackage.path());
    EXPECT_THROW(MauiProgram::CreateMauiApp(withoutFont), FileNotFound);
}

}  // namespace
}  // namespace quorvel
