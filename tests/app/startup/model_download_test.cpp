/*
 * Checks the model download from the arithmetic of its progress up to whole transfers from a local
 * HTTP or TLS server. The first tests call the progress and length rules directly with plain
 * numbers. The fixture then queues an answer on the server, runs the download into a temporary
 * folder and looks at what is left on disk. The rule behind most cases is that the bytes go to a
 * temporary file beside the destination, which takes the destination's place only when complete,
 * so a failure leaves the old model as it was. Answers have to be queued before the download that
 * uses them is started.
 */
#include "app/startup/model_download.h"
#include "base/errors.h"
#include "support/event_loop.h"
#include "support/http_server.h"
#include "support/task_error.h"
#include "support/tls_server.h"
#include "update/http_errors.h"

#include <gmock/gmock.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <vector>

namespace quorvel::services::model {
namespace {

using namespace std::chrono_literals;
using test::HttpAnswer;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Percentages are rounded down and shown when they change. Of 1,000,000 bytes the first 131,072
// are 13.1%, shown as 13, and the last read of 82,496 brings the total to exactly 100. Of
// 1,000,000,000 both reads stay below 1%, so 0 appears once. With 200,000 announced, the second
// read would make 131%, which is capped at 100, and the third adds nothing new.
TEST(DownloadProgressTest, ShowsEachWholePercentageOnceFromTheFirstChunk) {
    struct Case {
        const char* name;
        std::optional<qint64> announced;
        std::vector<qint64> reads;
        std::vector<int> shown;
    };
    const Case cases[] = {
        {"FullBuffersOfAMegabyte", 1'000'000, {131072, 131072, 131072, 131072, 131072, 131072, 131072, 82496},
         {13, 26, 39, 52, 65, 78, 91, 100}},
        {"ZeroIsShownFirst", 1'000'000'000, {131072, 131072}, {0}},
        {"NoLength", std::nullopt, {131072, 131072}, {}},
        {"LengthZero", 0, {131072, 131072}, {}},
        {"LongerThanAnnouncedStopsAt100", 200'000, {131072, 131072, 131072}, {65, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Remembers the last value shown, so each case needs a fresh one.
        DownloadProgress progress;
        std::vector<int> shown;
        qint64 received = 0;
        for (const qint64 read : c.reads) {
            // Advance takes the total so far and not the size of the latest read.
            received += read;
            if (const auto percent = progress.Advance(received, c.announced)) shown.push_back(*percent);
        }
        EXPECT_EQ(shown, c.shown);
    }
}

// Without a length, whole megabytes received instead, each once.
TEST(DownloadProgressTest, WithoutALengthShowsTheWholeMegabytesReceived) {
    DownloadProgress progress;
    std::vector<qint64> shown;
    for (const qint64 received : {131'072LL, 900'000LL, 1'000'000LL, 1'500'000LL, 2'999'999LL, 3'000'001LL})
        if (const auto bytes = progress.AdvanceReceived(received, std::nullopt)) shown.push_back(*bytes);
    // 131,072 rounds down to 0 and is shown; 900,000 is 0 again and is not. 1,500,000 repeats the
    // 1,000,000 already shown, and 2,999,999 still counts as 2,000,000.
    EXPECT_EQ(shown, (std::vector<qint64>{0, 1'000'000, 2'000'000, 3'000'000}));
    EXPECT_EQ(DownloadProgress().AdvanceReceived(5'000'000, 10'000'000), std::nullopt) << "a length shows percentages";
    EXPECT_EQ(DownloadProgress().AdvanceReceived(5'000'000, 0), 5'000'000) << "a length of 0 is none";
}

TEST(CheckDownloadedLengthTest, LengthFirstThenTheMinimum) {
    struct Case {
        const char* name;
        qint64 received;
        std::optional<qint64> announced;
        std::optional<std::string> error;
    };
    // The announced length is compared first: 1,000 of 1,000,000 bytes break both rules, and the
    // message is about the mismatch. An announced 0 counts as no length, or the 500,000,000 bytes
    // received would be refused for differing from it. The minimum itself is accepted.
    const Case cases[] = {
        {"ExactlyTheMinimum", 450'000'000, 450'000'000, std::nullopt},
        {"NoLength", 500'000'000, std::nullopt, std::nullopt},
        {"LengthZeroIsNoLength", 500'000'000, 0, std::nullopt},
        {"ShortOfTheAnnounced", 499'000'000, 500'000'000,
         "The model download received 499000000 bytes instead of 500000000."},
        {"MoreThanAnnounced", 450'000'001, 450'000'000,
         "The model download received 450000001 bytes instead of 450000000."},
        {"TooSmall", 400'000'000, 400'000'000, "The downloaded file is too small to be a complete speech model."},
        {"MismatchBeforeTooSmall", 1'000, 1'000'000, "The model download received 1000 bytes instead of 1000000."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            CheckDownloadedLength(c.received, c.announced, MinimumWhisperModelBytes);
            // Reached when nothing was thrown, which is right only for cases without an expected
            // message.
            EXPECT_FALSE(c.error) << "accepted";
        } catch (const ModelDownloadError& error) {
            EXPECT_EQ(std::optional<std::string>(error.what()), c.error);
        }
    }
    // The three fixed pieces of the mismatch message are 47 characters together.
    EXPECT_EQ(std::string("The model download received  bytes instead of .").size(), 47u);
}

class ModelDownloadTest : public ::testing::Test {
protected:
    // Far below the size of a real model, so that the transfers stay quick.
    static constexpr qint64 Minimum = 100'000;

    QString Destination() const { return QDir(folder_.path()).filePath(QStringLiteral("model.bin")); }
    // Another instance's download to the same destination, which no download may touch.
    QString Another() const {
        // Has the ending of a temporary download, so TemporaryDownloads lists it too. That makes
        // it a file that a careless cleanup would take along.
        return Destination() + QStringLiteral(".another") + QString::fromLatin1(TemporaryDownloadSuffix);
    }
    // What this test's own download left behind: every temporary file for the destination except
    // the other instance's.
    QStringList OwnTemporaries() const {
        auto paths = TemporaryDownloads(Destination());
        paths.removeAll(Another());
        return paths;
    }

    static void Write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Returns the task without waiting for it, so that a test can await it or examine its error.
    // The default stall time is long enough not to matter on a local server; a test about stalling
    // passes a short one.
    QCoro::Task<> Download(std::chrono::milliseconds stall = 10s) {
        client_.SetStallTimeout(stall);
        ModelDownloadRequest request{server_.BaseUrl().resolved(QUrl(QStringLiteral("model.bin"))), Destination(),
                                     Minimum, [this](int percent) -> QCoro::Task<> {
                                         // The hook runs while shown_ is empty, so a test that
                                         // downloads more than once has to clear shown_ first or
                                         // the hook will not run again. At this point the transfer
                                         // is still under way.
                                         if (shown_.empty() && onFirstProgress_) onFirstProgress_();
                                         shown_.push_back(percent);
                                         co_return;
                                     }};
        return DownloadModelAsync(client_, std::move(request), {});
    }

    // The server makes up the body from its size. Framing decides whether the client learns the
    // length in advance: ContentLength announces it, the other two do not.
    static HttpAnswer Zeros(qint64 size, HttpAnswer::Framing framing = HttpAnswer::Framing::ContentLength) {
        HttpAnswer answer;
        answer.zeroBodyBytes = size;
        answer.framing = framing;
        return answer;
    }

    void ExpectAnotherUntouched() const {
        QFile another(Another());
        ASSERT_TRUE(another.open(QIODevice::ReadOnly));
        EXPECT_EQ(another.readAll(), "another instance's download");
    }

    QTemporaryDir folder_;
    test::HttpServer server_;
    update::HttpClient client_;
    std::vector<int> shown_;
    std::function<void()> onFirstProgress_;
};

TEST_F(ModelDownloadTest, AcceptedBodiesReplaceTheOldFile) {
    // Large enough to be written in many pieces across several of the
    // writer's writeback stretches, and not a whole number of them.
    QByteArray pattern(20 * 1024 * 1024 + 12'345, Qt::Uninitialized);
    // The first term repeats every 256 bytes and the second adds one for each 64 KiB, so
    // neighbouring blocks of that size differ: byte 0 is 0 and byte 65,536 is 1. A block written
    // to its neighbour's place would be noticed.
    for (qsizetype i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>(i * 7 + i / 65'536);
    HttpAnswer patterned;
    patterned.body = pattern;

    struct Case {
        const char* name;
        HttpAnswer answer;
        bool progress;
    };
    const Case cases[] = {
        {"WithLength", Zeros(3 * 131072), true},
        {"ChunkedWithoutLength", Zeros(3 * 131072, HttpAnswer::Framing::Chunked), false},
        {"UntilCloseWithoutLength", Zeros(3 * 131072, HttpAnswer::Framing::UntilClose), false},
        {"ExactlyTheMinimum", Zeros(Minimum), true},
        {"EveryByteInPlace", patterned, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, since the previous one has replaced the destination with its
        // own body.
        Write(Destination(), "old model");
        Write(Another(), "another instance's download");
        shown_.clear();
        server_.Enqueue(c.answer);
        test::wait(Download());
        // Bodies of zeros are compared by size alone. The patterned answer leaves zeroBodyBytes
        // unset and is compared byte by byte.
        if (c.answer.zeroBodyBytes) {
            EXPECT_EQ(QFileInfo(Destination()).size(), *c.answer.zeroBodyBytes);
        } else {
            QFile downloaded(Destination());
            ASSERT_TRUE(downloaded.open(QIODevice::ReadOnly));
            // EXPECT_EQ would print both bodies on a difference, about 20 MB each.
            EXPECT_TRUE(downloaded.readAll() == c.answer.body) << "the file differs from the body sent";
        }
        EXPECT_THAT(OwnTemporaries(), IsEmpty());
        ExpectAnotherUntouched();
        if (c.progress) {
            ASSERT_FALSE(shown_.empty());
            EXPECT_EQ(shown_.back(), 100);
            // Sorted and without equal neighbours means strictly rising, so no percentage is shown
            // twice or goes back.
            EXPECT_TRUE(std::is_sorted(shown_.begin(), shown_.end()));
            EXPECT_EQ(std::adjacent_find(shown_.begin(), shown_.end()), shown_.end()) << "a percentage repeated";
        } else {
            // Without an announced length there is nothing to take a percentage of.
            EXPECT_TRUE(shown_.empty());
        }
    }
    // One request per case: the download neither repeats a request nor asks for the size
    // beforehand.
    EXPECT_EQ(server_.Requests().size(), static_cast<qsizetype>(std::size(cases)));
    EXPECT_EQ(server_.Requests().first().method, "GET");
}

TEST_F(ModelDownloadTest, FailuresLeaveTheOldFileAndNoTemporaryFile) {
    // Promises 200,000 bytes and sends 150,000. That is more than the minimum of 100,000, so the
    // size alone would let this body through, and the download has to notice that it was cut
    // short.
    const QByteArray shortBody = "HTTP/1.1 200 OK\r\nContent-Length: 200000\r\n\r\n" + QByteArray(150'000, 'x');
    HttpAnswer brokenOff;
    brokenOff.raw = shortBody;

    struct Case {
        const char* name;
        HttpAnswer answer;
        // A function and not a text, because a connection that breaks off may fail with any
        // exception, while the other cases also check the message.
        std::function<void(QCoro::Task<>)> expectFailure;
    };
    const auto failsWith = [](const char* text) {
        return [text](QCoro::Task<> task) {
            EXPECT_THAT(test::ErrorOf<std::runtime_error>(std::move(task)), HasSubstr(text));
        };
    };
    const Case cases[] = {
        {"NotFound", HttpAnswer::Status(404), failsWith("status 404")},
        {"ServerError", HttpAnswer::Status(500), failsWith("status 500")},
        {"TooSmall", Zeros(Minimum - 1), failsWith("too small")},
        {"BodyBreaksOff", brokenOff, [](QCoro::Task<> task) { EXPECT_ANY_THROW(test::wait(std::move(task))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(Destination(), "old model");
        Write(Another(), "another instance's download");
        server_.Enqueue(c.answer);
        // Starts the download and waits for it to fail, so the files below are looked at after its
        // cleanup.
        c.expectFailure(Download());
        QFile old(Destination());
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), "old model");
        EXPECT_THAT(OwnTemporaries(), IsEmpty());
        ExpectAnotherUntouched();
    }
}

// A redirect the client does not follow is not a plain failure status: the
// message says why it was not followed.
TEST_F(ModelDownloadTest, AnUnfollowedRedirectSaysWhy) {
    const std::string prefix = "The model server answered with a redirect (status 302) that is not followed: ";
    {
        SCOPED_TRACE("Loop");
        // The first request and the 50 redirects followed make 51 requests, each answered with a
        // redirect to the same address; the last answer is the one not followed.
        for (int i = 0; i < 51; ++i) server_.Enqueue(HttpAnswer::Status(302, {{"Location", "/model.bin"}}));
        EXPECT_EQ(test::ErrorOf<update::HttpRequestError>(Download()),
                  prefix + "it comes after 50 redirects in a row, the most that are followed.");
        EXPECT_EQ(server_.Requests().size(), 51);
    }
    {
        SCOPED_TRACE("NoAddress");
        // A redirect without a Location header.
        server_.Enqueue(HttpAnswer::Status(302));
        EXPECT_EQ(test::ErrorOf<update::HttpRequestError>(Download()), prefix + "it names no single new address.");
    }
    {
        SCOPED_TRACE("HttpsToHttp");
        test::TlsServer tls;
        // Without the test server's certificate the connection would fail before any redirect
        // could arrive.
        client_.SetCertificateAuthorities(tls.CertificateFile());
        ModelDownloadRequest request{tls.BaseUrl().resolved(QUrl(QStringLiteral("downgrade"))), Destination(), Minimum};
        // The port differs from run to run, so the message is matched by a pattern, which has to
        // cover all of it.
        EXPECT_THAT(test::ErrorOf<update::HttpRequestError>(DownloadModelAsync(client_, request, {})),
                    ::testing::MatchesRegex("The model server answered with a redirect \\(status 302\\) that is "
                                            "not followed: it leads from a secure https address to the insecure "
                                            "http://127\\.0\\.0\\.1:[0-9]+/\\."));
    }
    EXPECT_THAT(TemporaryDownloads(Destination()), IsEmpty());
    // No old model was written in this test, so a file here could come only from one of the
    // refused answers.
    EXPECT_FALSE(QFileInfo::exists(Destination()));
}

TEST_F(ModelDownloadTest, NoBytesForTheStallTimeFails) {
    // Announces 200,000 bytes and goes quiet after 50,000 with the connection still open, so
    // nothing but the stall time can end the wait.
    HttpAnswer stalled = Zeros(200'000);
    stalled.stallAfterBodyBytes = 50'000;
    server_.Enqueue(stalled);
    // 300 ms without a byte, in place of the default 10 s, keeps the test short.
    EXPECT_THROW(test::wait(Download(300ms)), update::RequestTimedOut);
    EXPECT_THAT(TemporaryDownloads(Destination()), IsEmpty());
    EXPECT_FALSE(QFileInfo::exists(Destination()));
}

// Only the bytes this download received go into place: a file put at its
// temporary path meanwhile is neither moved nor removed.
TEST_F(ModelDownloadTest, ATemporaryFileRemovedOrReplacedIsNeverMovedIntoPlace) {
    struct Case {
        const char* name;
        std::optional<QByteArray> replacement;
    };
    const Case cases[] = {{"Removed", std::nullopt}, {"Replaced", QByteArray("someone else's file")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(Destination(), "old model");
        // Lets onFirstProgress_ run again in the second case.
        shown_.clear();
        QString temporary;
        onFirstProgress_ = [&] {
            // The download's temporary file has to exist by the first progress report, since the
            // hook needs its path.
            ASSERT_EQ(OwnTemporaries().size(), 1);
            temporary = OwnTemporaries().first();
            // Removed first even when it is replaced, so that the replacement is another file
            // under the same name and not new content in the download's own file. A check that the
            // path exists could not tell the two apart.
            QFile::remove(temporary);
            if (c.replacement) Write(temporary, *c.replacement);
        };
        server_.Enqueue(Zeros(Minimum));
        EXPECT_THAT(test::ErrorOf<ModelDownloadError>(Download()), HasSubstr("was removed or replaced"));
        QFile old(Destination());
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), "old model");
        QFile left(temporary);
        // The replacement belongs to someone else, so the failed download must leave it there; in
        // the first case nothing may reappear at the path.
        EXPECT_EQ(left.exists(), c.replacement.has_value());
        if (c.replacement && left.open(QIODevice::ReadOnly)) {
            EXPECT_EQ(left.readAll(), *c.replacement);
        }
        // Cleared by the test itself, because the download rightly leaves the replacement, and
        // each case expects to find exactly one temporary file.
        QFile::remove(temporary);
    }
}

}  // namespace
}  // namespace quorvel::services::model
