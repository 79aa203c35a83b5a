#include "platform/device/preferences.h"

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
