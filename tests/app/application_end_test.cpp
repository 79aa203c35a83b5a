// The application's end after a termination signal, wherever its main thread
// is: in a window's teardown that never returns, in the normal end or the
// fallback with a clean-up that fails, or blocked during a model download.
// Each ends the process within the fallback's bound (5 s), with a normal
// exit, never an abort, and leaves no file of this run but its recording.
#include "app/startup/model_download.h"
#include "support/event_loop.h"
#include "support/http_server.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace quorvel {
namespace {

using namespace std::chrono_literals;

struct Ending {
    const char* name;
    const char* mode;
    int signal;
    int exitCode;
    const char* said;  // in the log, when the clean-up failed: its reason
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class ApplicationEndTest : public ::testing::TestWithParam<Ending> {
protected:
    // Starts the helper in `mode` and waits until it is ready, turning the
    // event loop for the test's server meanwhile.
    void Start(const char* mode, const QStringList& more = {}) {
        helper_.setProcessChannelMode(QProcess::SeparateChannels);
        helper_.start(QStringLiteral(QUORVEL_APPLICATION_END_HELPER),
                      QStringList{folder_.path(), QString::fromLatin1(mode)} + more);
        ASSERT_TRUE(helper_.waitForStarted());
        test::spinUntil([this] { return output_.append(helper_.readAllStandardOutput()).contains("ready\n"); }, 20s);
    }

    // Sends `signal` and waits for the end: within the bound and a margin.
    void EndWith(int signal) {
        QElapsedTimer clock;
        clock.start();
        ::kill(static_cast<pid_t>(helper_.processId()), signal);
        const bool ended = helper_.waitForFinished(9'000);
        if (!ended) {
            helper_.kill();
            helper_.waitForFinished();
        }
        ASSERT_TRUE(ended) << "the process did not end";
        EXPECT_LT(clock.elapsed(), 7'000);
        errors_ = helper_.readAllStandardError();
    }

    QStringList CacheFiles() const {
        QStringList files;
        for (const QString& name : QDir(folder_.path()).entryList(QDir::Files)) files << name;
        const QString appFolder = folder_.filePath(QStringLiteral("Quorvel"));
        for (const QString& name : QDir(appFolder).entryList(QDir::Files)) files << name;
        return files;
    }

    QTemporaryDir folder_;
    QProcess helper_;
    QByteArray output_;
    QByteArray errors_;
};

TEST_P(ApplicationEndTest, EndsWithinTheBoundAndCleansUp) {
    const Ending& ending = GetParam();
    Start(ending.mode);
    EndWith(ending.signal);
    EXPECT_EQ(helper_.exitStatus(), QProcess::NormalExit) << errors_.toStdString();
    EXPECT_EQ(helper_.exitCode(), ending.exitCode) << errors_.toStdString();
    EXPECT_EQ(CacheFiles(), QStringList{QStringLiteral("recording.wav")});
    if (ending.said) {
        EXPECT_TRUE(errors_.contains(ending.said)) << errors_.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ApplicationEndTest,
    ::testing::Values(
        Ending{"TermWhileTheWindowsTeardownHangs", "teardown-hangs", SIGTERM, 128 + SIGTERM, nullptr},
        Ending{"HangupWhileTheWindowsTeardownHangs", "teardown-hangs", SIGHUP, 128 + SIGHUP, nullptr},
        Ending{"CleanUpFailsAtTheNormalEnd", "clean-up-fails", SIGTERM, 0, "File too large"},
        Ending{"CleanUpFailsInTheFallback", "stuck-clean-up-fails", SIGINT, 128 + SIGINT, "File too large"}),
    [](const auto& info) { return std::string(info.param.name); });

// The partial download goes with the process, although the download's own
// code never runs again.
TEST_F(ApplicationEndTest, TheFallbackRemovesThePartialDownload) {
    test::HttpServer server;
    test::HttpAnswer answer;
    answer.body = QByteArray(1'000'000, 'm');
    answer.stallAfterBodyBytes = 200'000;
    server.Enqueue(answer);
    Start("download-stalls", {server.BaseUrl().resolved(QUrl(QStringLiteral("ggml-small.bin"))).toString()});
    const QString model = QDir(folder_.filePath(QStringLiteral("Quorvel"))).filePath(QStringLiteral("ggml-small.bin"));
    ASSERT_EQ(services::model::TemporaryDownloads(model).size(), 1);
    EndWith(SIGTERM);
    EXPECT_EQ(helper_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper_.exitCode(), 128 + SIGTERM);
    EXPECT_EQ(services::model::TemporaryDownloads(model), QStringList());
    EXPECT_EQ(CacheFiles(), QStringList{QStringLiteral("recording.wav")});
}

}  // namespace
}  // namespace quorvel
