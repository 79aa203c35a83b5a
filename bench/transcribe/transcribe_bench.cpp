// Transcribes the same 60-second speech file with the same generated models
// through WhisperLocalService and through whisper.cpp's own command-line
// example, each in a process of its own so that its peak memory can be read,
// with the same thread count and greedy decoding (no flash attention, best
// of 5). The two sides run in turn, the first of each pair alternating; each
// pair gives its own ratio ours / CLI. Prints the median wall time of each
// whole process (load and transcription), the min, median and max of the
// paired ratios, the median peak resident memory of each and the real-time
// factor (wall time / audio length).
//
//   quorvel_transcribe_bench [--runs N]          compare, N pairs (default 5)
//   quorvel_transcribe_bench --ours MODEL SPEECH  one transcription by the service,
//                                                 its transcript (SubRip) on stdout
#include "bench/support/bench_main.h"
#include "bench/support/child_process.h"
#include "bench/support/paired_runs.h"
#include "bench/support/whisper_cli.h"
#include "core/application_files.h"
#include "core/transcription_formatter.h"
#include "core/whisper_local_service.h"
#include "platform/device/file_system.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <QCoroTask>

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {
namespace {

constexpr double AudioSeconds = 60.0;

QCoro::Task<int> TranscribeAsync(WhisperLocalService& service, QIODevice& audio) {
    try {
        const auto document =
            co_await service.TranscribeAsync(audio, TimeSpan::FromSeconds(AudioSeconds), std::nullopt, {}, {});
        // The transcript, times included, for a caller that compares runs.
        std::fputs(TranscriptionFormatter::FormatSrt(document).toStdString().c_str(), stdout);
        if (!document->Segments().empty()) co_return 0;
        std::fprintf(stderr, "the transcript has no segments\n");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    co_return 1;
}

// The child's side: one transcription by the service, the model linked into
// a temporary application cache folder.
int TranscribeOnce(const QString& model, const QString& speech) {
    QTemporaryDir root;
    const platform::FileSystem fileSystem(root.filePath("cache"), root.filePath("package"));
    QDir().mkpath(ApplicationCacheFolder(fileSystem));
    const QString modelPath = ApplicationModelPath(fileSystem);
    if (!QFile::link(model, modelPath)) return 2;

    WhisperLocalService service(fileSystem);
    QFile audio(speech);
    if (!audio.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(speech));
        return 2;
    }
    // The task may end before it first waits (a model that is not ready):
    // only an unfinished task needs the event loop.
    std::optional<int> exitCode;
    QEventLoop loop;
    auto task = TranscribeAsync(service, audio);
    auto ended = task.then([&](int code) {
        exitCode = code;
        loop.quit();
    });
    if (!exitCode) loop.exec();
    return *exitCode;
}

int Compare(const std::string& self, int runs) {
    const int threads = bench::ServiceThreadCount();
    std::printf("60 s of 16 kHz speech, %d threads, greedy (best of 5), no flash attention, %d pairs, "
                "alternating which side runs first; medians, and the paired ratio's min, median and max\n",
                threads, runs);
    std::printf("%-6s %8s %8s %9s %9s %9s %12s %12s %9s %8s %8s\n", "shape", "CLI s", "ours s", "ratio min",
                "ratio med", "ratio max", "CLI peak MB", "ours peak MB", "extra MB", "RTF CLI", "RTF ours");
    const std::pair<const char*, const char*> shapes[] = {{"tiny", QUORVEL_BENCH_TINY_MODEL},
                                                          {"base", QUORVEL_BENCH_BASE_MODEL}};
    for (auto [shape, model] : shapes) {
        const auto cli = bench::WhisperCliArguments(QUORVEL_WHISPER_CLI, model, QUORVEL_BENCH_SPEECH);
        const std::vector<std::string> ours = {self, "--ours", model, QUORVEL_BENCH_SPEECH};
        const auto measure = [](const std::vector<std::string>& command) {
            return [&command] {
                const auto run = bench::RunProcess(command);
                return bench::Figures{run.seconds, run.peakMegabytes};
            };
        };
        const auto result = bench::RunPaired(runs, measure(ours), measure(cli));
        const auto ratio = result.Ratio(0);
        const double cliTime = result.Theirs(0).median, oursTime = result.Ours(0).median;
        const double cliMemory = result.Theirs(1).median, oursMemory = result.Ours(1).median;
        std::printf("%-6s %8.2f %8.2f %9.3f %9.3f %9.3f %12.1f %12.1f %9.1f %8.3f %8.3f\n", shape, cliTime, oursTime,
                    ratio.min, ratio.median, ratio.max, cliMemory, oursMemory, oursMemory - cliMemory,
                    cliTime / AudioSeconds, oursTime / AudioSeconds);
        std::fflush(stdout);
    }
    std::printf("goal: ratio <= 1.02, extra peak <= 50 MB\n");
    return 0;
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 4 && arguments[1] == "--ours") return quorvel::TranscribeOnce(arguments[2], arguments[3]);
    const auto self = QCoreApplication::applicationFilePath().toStdString();
    return quorvel::bench::RunBenchmark(argc, argv, 5, [&self](int runs) { return quorvel::Compare(self, runs); });
}
