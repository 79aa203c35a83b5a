// Conversion of a 60-minute MP3 to 16 kHz WAV through the workspace's
// converter (AudioConverter, as ConvertTo16kAsync runs it) against bare ffmpeg
// started with the same arguments. The sides run in turn, alternating which
// goes first; each pair gives its own ratio ours / ffmpeg.
//
//   quorvel_convert_bench [--runs N]     N pairs (default 5)
#include "app/components/audio_converter.h"
#include "bench/support/bench_main.h"
#include "bench/support/child_process.h"
#include "bench/support/paired_runs.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace quorvel {
namespace {

using components::pages::AudioConverter;

bench::Figures ConvertThroughPage(const QString& output) {
    const AudioConverter converter;
    const auto start = std::chrono::steady_clock::now();
    converter.Convert(QStringLiteral(QUORVEL_CONVERT_MP3), output, {});
    const auto end = std::chrono::steady_clock::now();
    QFile::remove(output);
    return {std::chrono::duration<double>(end - start).count()};
}

bench::Figures ConvertWithFfmpeg(const QString& output) {
    std::vector<std::string> command{AudioConverter::DefaultProgram};
    for (const auto& argument : AudioConverter::Arguments(QStringLiteral(QUORVEL_CONVERT_MP3), output))
        command.push_back(argument.toStdString());
    const auto run = bench::RunProcess(command);
    QFile::remove(output);
    return {run.seconds};
}

int Compare(int runs) {
    QTemporaryDir work;
    if (!work.isValid()) throw std::runtime_error("cannot create a temporary folder");
    const auto output = work.filePath("converted.wav");
    std::printf("60-minute MP3 (44.1 kHz stereo, 128 kbit/s) to 16 kHz mono WAV, %d pairs, alternating which side runs "
                "first; medians (min-max) in seconds\n", runs);
    std::fflush(stdout);
    const auto result = bench::RunPaired(
        runs, [&] { return ConvertThroughPage(output); }, [&] { return ConvertWithFfmpeg(output); });
    const auto ratio = result.Ratio(0);
    std::printf("ffmpeg             %s\n", result.Theirs(0).Text(2).c_str());
    std::printf("page's converter   %s\n", result.Ours(0).Text(2).c_str());
    std::printf("ratio ours / ffmpeg  %s\n", ratio.Labelled(3).c_str());
    std::printf("goal: ratio <= 1.05\n");
    return 0;
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return quorvel::bench::RunBenchmark(argc, argv, 5, quorvel::Compare);
}
