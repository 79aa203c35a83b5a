// Formatting a 3-hour transcript of 3,000 segments, as the workspace does on
// every re-render (FormatText) and on save (the subtitle formats).
#include "bench/transcript_fixture.h"
#include "core/transcription_formatter.h"

#include <benchmark/benchmark.h>

namespace quorvel::bench {
namespace {

const TranscriptionDocumentPtr& ThreeHours() {
    static const auto document = MakeTranscript(3000, TimeSpan::FromMilliseconds(3LL * 3600 * 1000));
    return document;
}

void FormatText(benchmark::State& state) {
    const bool paragraphs = state.range(0) != 0;
    const bool timestamps = state.range(1) != 0;
    for (auto _ : state) benchmark::DoNotOptimize(TranscriptionFormatter::FormatText(ThreeHours(), paragraphs, timestamps));
}
BENCHMARK(FormatText)->ArgNames({"paragraphs", "timestamps"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

void FormatExport(benchmark::State& state) {
    const auto format = static_cast<TranscriptionExportFormat>(state.range(0));
    state.SetLabel(TranscriptionFormatter::GetDisplayName(format).toStdString());
    for (auto _ : state)
        benchmark::DoNotOptimize(TranscriptionFormatter::FormatExport(ThreeHours(), format, true, false));
}
BENCHMARK(FormatExport)->ArgName("format")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvel::bench
