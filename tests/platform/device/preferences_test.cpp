#include "platform/device/preferences.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorvel::platform {
namespace {

TEST(PreferencesTest, ValuesPersistAcrossInstances) {
    QTemporaryDir dir;
    const auto path = dir.filePath("prefs.ini");
    {
        Preferences store(path);
        EXPECT_FALSE(store.ContainsKey("a"));
        EXPECT_EQ(store.Get("a", "fallback"), "fallback");
        store.Set("a", "first");
        store.Set("b", "");
    }
    Preferences reopened(path);
    EXPECT_EQ(reopened.Get("a", {}), "first");
    EXPECT_TRUE(reopened.ContainsKey("b"));
    EXPECT_EQ(reopened.Get("b", "fallback"), "");
    reopened.Remove("a");
    EXPECT_FALSE(reopened.ContainsKey("a"));
}

// The application sets its name but no organisation, as the test binary does.
TEST(PreferencesTest, TheApplicationsOwnStoreSavesWithoutAnOrganisationName) {
    ASSERT_TRUE(QCoreApplication::organizationName().isEmpty());
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    Preferences& store = Preferences::Default();
    ASSERT_NO_THROW(store.Set("a", "saved"));
    EXPECT_EQ(store.Get("a", {}), "saved");
    const QString app = QCoreApplication::applicationName();
    EXPECT_TRUE(QFile::exists(dir.filePath(app + "/" + app + ".conf")));
}

TEST(PreferencesTest, AFailedWriteIsAnError) {
    QTemporaryDir dir;
    Preferences store(dir.filePath("missing-folder/is-a-file"));
    QFile blocker(dir.filePath("missing-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(store.Set("a", "b"), std::runtime_error);
}

}  // namespace
}  // namespace quorvel::platform
