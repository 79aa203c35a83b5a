// The start-up page's model download against `curl -o` of the same file from
// the same loopback server, each timed from the request to the file in place.
// Ours is DownloadModelAsync over the libcurl HTTP client as the page runs
// it: 30 s stall limit, a temporary file written off the main thread, the
// length and minimum-size checks, the flush to disk and the rename (progress
// is reported, but there is no page to render it). Both sides write into the
// working folder; the server sends the body from memory. The sides run in
// turn, alternating which goes first; prints MB/s of each and ours / curl,
// pair by pair.
//
//   quorvel_download_bench [--runs N] [--bytes N]
//       N pairs (default 5); the body's size (default 488,000,000, the model's)
#include "app/startup/model_download.h"
#include "app/startup/model_source.h"
#include "bench/download/loopback_file_server.h"
#include "bench/support/bench_main.h"
#include "bench/support/child_process.h"
#include "bench/support/paired_runs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QCoroTask>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace quorvel {
namespace {

using namespace services::model;

constexpr long long ModelBytes = 488'000'000;

double MegabytesPerSecond(qint64 bytes, double seconds) { return static_cast<double>(bytes) / 1e6 / seconds; }

// The download left a whole file at `path`; it goes before the next run.
void TakeDownloaded(const QString& path, qint64 bytes) {
    const qint64 size = QFileInfo(path).size();
    QFile::remove(path);
    if (size != bytes) throw std::runtime_error("the download left " + std::to_string(size) + " bytes, not " +
                                                std::to_string(bytes));
}

bench::Figures DownloadThroughStartup(const QUrl& url, const QString& destination, qint64 bytes) {
    update::HttpClient client;
    client.SetStallTimeout(ModelDownloadStallTimeout);
    ModelDownloadRequest request{url, destination, std::min(bytes, MinimumWhisperModelBytes),
                                 [](int) -> QCoro::Task<> { co_return; }};
    const auto start = std::chrono::steady_clock::now();
    QCoro::waitFor(DownloadModelAsync(client, std::move(request), {}));
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    TakeDownloaded(destination, bytes);
    return {MegabytesPerSecond(bytes, elapsed.count())};
}

// curl -o as timed by curl itself, from the start of the transfer to its
// end, as ours is timed, so that neither side's process start counts; then,
// for the same durability as ours, the file flushed to disk (coreutils' sync
// of the one file).
bench::Figures DownloadWithCurl(const std::string& url, const QString& destination, qint64 bytes) {
    const QString timeFile = destination + QStringLiteral(".seconds");
    bench::RunProcess({QUORVEL_CURL, "--silent", "--show-error", "--fail", "--write-out", "%{time_total}", "--output",
                       destination.toStdString(), url},
                      timeFile.toStdString());
    const auto flush = bench::RunProcess({"sync", destination.toStdString()});
    TakeDownloaded(destination, bytes);
    QFile time(timeFile);
    bool parsed = false;
    const double seconds = time.open(QIODevice::ReadOnly) ? time.readAll().trimmed().toDouble(&parsed) : 0;
    if (!parsed || seconds <= 0) throw std::runtime_error("curl did not say how long the transfer took");
    return {MegabytesPerSecond(bytes, seconds), MegabytesPerSecond(bytes, seconds + flush.seconds)};
}

int Compare(const bench::Options& options) {
    const int runs = static_cast<int>(options.at("--runs"));
    const qint64 bytes = options.at("--bytes");
    // Straight to the loopback server, for both sides, whatever proxy the
    // environment names.
    qputenv("no_proxy", "127.0.0.1");
    QTemporaryDir work(QDir::current().filePath(QStringLiteral("download-bench-XXXXXX")));
    if (!work.isValid()) throw std::runtime_error("cannot create a temporary folder");
    const auto destination = work.filePath(QStringLiteral("ggml-small.bin"));
    const bench::LoopbackFileServer server(bytes);
    const std::string url = server.Url("ggml-small.bin");

    std::printf("a %lld-byte file from a loopback server into the working folder's disk, %d pairs, alternating which "
                "side runs first; MB/s, median (min-max)\n", static_cast<long long>(bytes), runs);
    std::fflush(stdout);
    const auto result = bench::RunPaired(
        runs, [&] { return DownloadThroughStartup(QUrl(QString::fromStdString(url)), destination, bytes); },
        [&] { return DownloadWithCurl(url, destination, bytes); });
    const auto ratio = result.Ratio(0);
    const auto flushedRatio = result.Ratio(0, 1);
    std::printf("curl -o                    %s\n", result.Theirs(0).Text(0).c_str());
    std::printf("curl -o, sync              %s\n", result.Theirs(1).Text(0).c_str());
    std::printf("model download             %s   (flushed to disk before the rename)\n", result.Ours(0).Text(0).c_str());
    std::printf("ratio ours / curl -o       %s\n", ratio.Labelled(3).c_str());
    std::printf("ratio ours / curl -o, sync %s\n", flushedRatio.Labelled(3).c_str());
    std::printf("goal: ratio ours / curl -o >= 0.9\n");
    return 0;
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return quorvel::bench::RunBenchmark(argc, argv, {{"--runs", 5}, {"--bytes", quorvel::ModelBytes}},
                                        quorvel::Compare);
}
