// SIGTERM and SIGINT end the application whatever its main thread does: a
// main thread that answers ends through its event loop; one that does not is
// ended by the fallback, which first deletes what a normal end deletes.
#include "support/app_folders.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace quorvel {
namespace {

struct Ending {
    const char* name;
    int signal;
    bool stuck;
    int exitCode;
    bool cleanedUpByTheFallback;
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class TerminationFallbackTest : public ::testing::TestWithParam<Ending> {};

TEST_P(TerminationFallbackTest, TheProcessEndsWithinItsBound) {
    const Ending& ending = GetParam();
    QTemporaryDir folder;
    const QString transient = folder.filePath("converted.wav");
    test::AppFolders::WriteFile(transient, "audio");
    QProcess helper;
    helper.start(QStringLiteral(QUORVEL_TERMINATION_HELPER),
                 {transient, ending.stuck ? QStringLiteral("stuck") : QStringLiteral("answering")});
    ASSERT_TRUE(helper.waitForReadyRead(10'000));
    ASSERT_EQ(helper.readLine().trimmed(), "ready");

    QElapsedTimer clock;
    clock.start();
    ::kill(static_cast<pid_t>(helper.processId()), ending.signal);
    ASSERT_TRUE(helper.waitForFinished(5'000)) << "the process did not end";
    EXPECT_LT(clock.elapsed(), 3'000);
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), ending.exitCode);
    EXPECT_EQ(!QFile::exists(transient), ending.cleanedUpByTheFallback);
    EXPECT_EQ(helper.readAllStandardOutput().contains("normal end"), !ending.stuck);
}

INSTANTIATE_TEST_SUITE_P(Endings, TerminationFallbackTest,
                         ::testing::Values(Ending{"TermWhileAnswering", SIGTERM, false, 0, false},
                                           Ending{"TermWhileStuck", SIGTERM, true, 128 + SIGTERM, true},
                                           Ending{"InterruptWhileStuck", SIGINT, true, 128 + SIGINT, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel
