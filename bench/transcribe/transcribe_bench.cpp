// Transcribes the same 60-second speech file with the same generated models
// through WhisperLocalService and through whisper.cpp's own command-line
// example, each in a process of its own so that its peak memory can be read,
// with the same thread count and greedy decoding (no flash attention, best
// of 5). Prints the wall time of each whole process (load and transcription),
// the ratio ours / CLI, the peak resident memory of each and the real-time
// factor (wall time / audio length).
//
//   quorvel_transcribe_bench [--runs N]          compare, N runs each (default 3)
//   quorvel_transcribe_bench --ours MODEL SPEECH  one transcription by the service
#include "core/application_files.h"
#include "core/whisper_local_service.h"
#include "platform/device/file_system.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroTask>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <spawn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace quorvel {
namespace {

constexpr double AudioSeconds = 60.0;

struct Measurement {
    double seconds = 0;
    double peakMegabytes = 0;
};

Measurement RunProcess(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(spawned));
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) throw std::runtime_error("cannot wait for " + arguments[0]);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(arguments[0] + " failed");
    return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss / 1024.0};
}

// The child's side: one transcription by the service, the model linked into
// a temporary application cache folder.
int TranscribeOnce(const QString& model, const QString& speech) {
    QTemporaryDir root;
    const platform::FileSystem fileSystem(root.filePath("cache"), root.filePath("package"));
    QDir().mkpath(ApplicationCacheFolder(fileSystem));
    const QString modelPath = QDir(ApplicationCacheFolder(fileSystem)).filePath(WhisperModelFileName);
    if (!QFile::link(model, modelPath)) return 2;

    WhisperLocalService service(fileSystem);
    QFile audio(speech);
    if (!audio.open(QIODevice::ReadOnly)) return 2;
    int exitCode = 1;
    auto task = service.TranscribeAsync(audio, TimeSpan::FromSeconds(AudioSeconds), std::nullopt, {}, {});
    task.then(
        [&exitCode](const TranscriptionDocumentPtr& document) {
            exitCode = document->Segments().empty() ? 1 : 0;
            QCoreApplication::quit();
        },
        [](const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
            QCoreApplication::quit();
        });
    QCoreApplication::exec();
    return exitCode;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int Compare(const std::string& self, int runs) {
    const int threads = WhisperLocalService::RecognitionThreadCount(std::thread::hardware_concurrency());
    std::printf("60 s of 16 kHz speech, %d threads, greedy (best of 5), no flash attention, median of %d runs\n",
                threads, runs);
    std::printf("%-6s %10s %10s %8s %12s %12s %10s %8s %8s\n", "shape", "CLI s", "ours s", "ratio", "CLI peak MB",
                "ours peak MB", "extra MB", "RTF CLI", "RTF ours");
    const std::pair<const char*, const char*> shapes[] = {{"tiny", QUORVEL_BENCH_TINY_MODEL},
                                                          {"base", QUORVEL_BENCH_BASE_MODEL}};
    for (auto [shape, model] : shapes) {
        const std::vector<std::string> cli = {QUORVEL_WHISPER_CLI, "-m", model, "-f", QUORVEL_BENCH_SPEECH,
                                              "-l", WhisperLocalService::RecognitionLanguage, "-t",
                                              std::to_string(threads), "-bs", "1", "-bo", "5", "-nfa", "-np"};
        const std::vector<std::string> ours = {self, "--ours", model, QUORVEL_BENCH_SPEECH};
        std::vector<double> cliSeconds, oursSeconds, cliPeak, oursPeak;
        for (int run = 0; run < runs; ++run) {
            // Alternated, so that a busy moment of the machine hits both alike.
            const Measurement a = RunProcess(cli);
            const Measurement b = RunProcess(ours);
            cliSeconds.push_back(a.seconds);
            cliPeak.push_back(a.peakMegabytes);
            oursSeconds.push_back(b.seconds);
            oursPeak.push_back(b.peakMegabytes);
        }
        const double cliTime = Median(cliSeconds), oursTime = Median(oursSeconds);
        const double cliMemory = Median(cliPeak), oursMemory = Median(oursPeak);
        std::printf("%-6s %10.2f %10.2f %8.3f %12.1f %12.1f %10.1f %8.3f %8.3f\n", shape, cliTime, oursTime,
                    oursTime / cliTime, cliMemory, oursMemory, oursMemory - cliMemory, cliTime / AudioSeconds,
                    oursTime / AudioSeconds);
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
    try {
        if (arguments.size() == 4 && arguments[1] == "--ours") return quorvel::TranscribeOnce(arguments[2], arguments[3]);
        int runs = 3;
        if (arguments.size() == 3 && arguments[1] == "--runs") runs = std::max(1, arguments[2].toInt());
        return quorvel::Compare(QCoreApplication::applicationFilePath().toStdString(), runs);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
