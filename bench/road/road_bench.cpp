// The whole road as a user lives it: a 10-minute MP3 from the click that
// picks it to the finished transcript on screen in the real application
// (offscreen, driven over the web view's remote debugging port), against what
// a user of whisper.cpp's own tools runs on the same file: ffmpeg with the
// application's conversion arguments, then whisper-cli with the same model,
// threads and greedy decoding, flash attention off. The sides run in turn,
// alternating which goes first; each pair gives its own ratio ours / CLI.
//
//   quorvel_road_bench [--runs N]     N pairs (default 3)
#include "app/components/audio_converter.h"
#include "bench/support/bench_main.h"
#include "bench/support/child_process.h"
#include "bench/support/paired_runs.h"
#include "bench/support/whisper_cli.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace quorvel {
namespace {

using components::pages::AudioConverter;

constexpr double AudioMinutes = 10;

std::vector<std::string> Strings(const QStringList& list) {
    std::vector<std::string> strings;
    for (const auto& item : list) strings.push_back(item.toStdString());
    return strings;
}

// Ours: the application, in a process of its own per run.
bench::Figures RunApplication(const QTemporaryDir& work) {
    const auto output = work.filePath("road-pick.out").toStdString();
    bench::RunProcess({QUORVEL_NODE, QUORVEL_ROAD_PICK, QUORVEL_ROAD_APP, QUORVEL_ROAD_MODEL, QUORVEL_ROAD_MP3},
                      output);
    QFile file(QString::fromStdString(output));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("no figure from the road run");
    const auto text = QString::fromUtf8(file.readAll());
    const auto match = QRegularExpression(QStringLiteral("pick-to-transcript-ms ([0-9.]+)")).match(text);
    if (!match.hasMatch()) throw std::runtime_error("the road run printed no figure:\n" + text.toStdString());
    return {match.captured(1).toDouble() / 1000};
}

// Theirs: ffmpeg into a fresh WAV file, then whisper-cli on it.
bench::Figures RunCommandLine(const QTemporaryDir& work) {
    const auto wav = work.filePath("converted.wav");
    QFile::remove(wav);
    auto ffmpeg = Strings(AudioConverter::Arguments(QStringLiteral(QUORVEL_ROAD_MP3), wav));
    ffmpeg.insert(ffmpeg.begin(), AudioConverter::DefaultProgram);
    const auto conversion = bench::RunProcess(ffmpeg);
    const auto recognition = bench::RunProcess(
        bench::WhisperCliArguments(QUORVEL_WHISPER_CLI, QUORVEL_ROAD_MODEL, wav.toStdString()));
    QFile::remove(wav);
    return {conversion.seconds + recognition.seconds, conversion.seconds, recognition.seconds};
}

int Compare(int runs) {
    QTemporaryDir work;
    if (!work.isValid()) throw std::runtime_error("cannot create a temporary folder");
    std::printf("%.0f minutes of MP3 speech, %d threads, greedy, no flash attention, %d pairs, alternating which side "
                "runs first; medians (min-max) in seconds\n",
                AudioMinutes, bench::ServiceThreadCount(), runs);
    std::fflush(stdout);
    const auto result = bench::RunPaired(
        runs, [&] { return RunApplication(work); }, [&] { return RunCommandLine(work); });
    const auto ratio = result.Ratio(0);
    std::printf("ffmpeg            %s\n", result.Theirs(1).Text(2).c_str());
    std::printf("whisper-cli       %s\n", result.Theirs(2).Text(2).c_str());
    std::printf("ffmpeg + CLI      %s\n", result.Theirs(0).Text(2).c_str());
    std::printf("application       %s   (click to transcript on screen)\n", result.Ours(0).Text(2).c_str());
    std::printf("ratio ours / CLI  %s\n", ratio.Labelled(3).c_str());
    std::printf("goal: ratio <= 1.05\n");
    return 0;
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) { return quorvel::bench::RunBenchmark(argc, argv, 3, quorvel::Compare); }
