// One playback tick of the workspace's segment editor with a 3-hour
// transcript of 3,000 segments: the page's update, its full render, the diff
// and the patch, as the 200 ms position loop causes while the audio plays.
// Goal: under 2 ms. The position moves by 200 ms per tick (the highlight
// moves every ~18 ticks), or to the next segment every tick (the highlight
// moves every time).
#include "bench/ui/editor_fixture.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace quorvel;

void RunTicks(benchmark::State& state, TimeSpan step) {
    test::TestRenderer ui;
    bench::EditorFixture fixture(ui);
    const auto slider = ui.Find("input.player-slider");
    auto position = TimeSpan::Zero();
    const auto patches = ui.Patches().size();
    for (auto _ : state) {
        position = position + step;
        if (position >= bench::EditorDuration) position = TimeSpan::Zero();
        // A seek stores the position and updates the active row as a tick does.
        auto event = test::TestRenderer::MakeEvent("input");
        event.Value = QString::number(position.TotalSeconds(), 'g', 17);
        ui.Renderer().DispatchEvent(slider.Id(), std::move(event));
        ui.Renderer().RenderIfPending();
    }
    qint64 bytes = 0;
    for (auto i = patches; i < ui.Patches().size(); ++i) bytes += ui.Patches()[i].toUtf8().size();
    state.counters["patch_bytes"] = static_cast<double>(bytes) / static_cast<double>(ui.Patches().size() - patches);
}

void BM_EditorTick200ms(benchmark::State& state) {
    RunTicks(state, TimeSpan::FromMilliseconds(200));
}
BENCHMARK(BM_EditorTick200ms)->Unit(benchmark::kMicrosecond);

void BM_EditorTickNextSegment(benchmark::State& state) {
    RunTicks(state, TimeSpan(bench::EditorDuration.Ticks() / bench::EditorSegments));
}
BENCHMARK(BM_EditorTickNextSegment)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
