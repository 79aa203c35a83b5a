// Render and diff of a page with 3,000 rows where one attribute changes per
// render (the highlighted row moves), as the workspace's segment list does
// on a playback tick. Goal: under 1 ms and a patch under 1 KB.
#include "platform/ui/component.h"
#include "platform/ui/html_builder.h"
#include "platform/ui/renderer.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace quorvel::platform;

// The row strings are built once in the constructor, so a repeated Render costs the building of
// the page and not the formatting of its texts.
class RowsPage : public Component {
public:
    void Render(HtmlBuilder& html) override {
        html.Open("div").Attr("class", "segments");
        for (int i = 0; i < 3000; ++i) {
            // When active moves from 4 to 5, row 4 loses the playing class and row 5 gains it; no
            // other attribute or text differs from the render before.
            html.Open("div").Attr("id", ids_[i]).Attr("class", i == active ? QStringLiteral("row playing") : QStringLiteral("row"));
            html.Open("button").Attr("class", "time").OnClick([this, i] { active = i; }).Text(times_[i]).Close();
            html.Open("textarea").Attr("aria-label", labels_[i]).Value(texts_[i]).OnChange([](const UiEvent&) {}).Close();
            html.Close();
        }
        html.Close();
    }

    RowsPage() {
        for (int i = 0; i < 3000; ++i) {
            ids_ << QStringLiteral("segment-%1").arg(i);
            times_ << QStringLiteral("%1:%2 - %1:%3").arg(i / 60).arg(i % 60, 2, 10, QLatin1Char('0')).arg((i + 1) % 60, 2, 10, QLatin1Char('0'));
            labels_ << QStringLiteral("Segment %1").arg(i + 1);
            texts_ << QStringLiteral("Words spoken in segment number %1 of the transcript.").arg(i);
        }
    }

    // Written by the buttons' handlers and directly by the benchmark. Outside 0 to 2999 no row is
    // highlighted.
    int active = 0;

private:
    QStringList ids_, times_, labels_, texts_;
};

class CountingSink : public PatchSink {
public:
    // Counts UTF-8 bytes, not QString's UTF-16 units, and overwrites the size of the patch before.
    void SendPatch(quint64, const QString& patch) override { lastBytes = patch.toUtf8().size(); }
    qint64 lastBytes = 0;
};

// Takes a page through its first render, with the sink attached and ready before the root is set.
// What a benchmark renders afterwards is therefore an update against an existing page.
struct Fixture {
    Fixture() {
        renderer.SetSink(&sink);
        renderer.OnSinkReady();
        renderer.SetRoot(page);
        renderer.RenderIfPending();
    }
    Renderer renderer;
    CountingSink sink;
    std::shared_ptr<RowsPage> page = std::make_shared<RowsPage>();
};

void BM_RenderAndDiff3000RowsOneAttributeChanged(benchmark::State& state) {
    // Built outside the loop, so the first render is not timed.
    Fixture fixture;
    for (auto _ : state) {
        // Wraps from 2999 to 0, so the highlight moves in each iteration and there is a difference
        // to find.
        fixture.page->active = (fixture.page->active + 1) % 3000;
        // The field is set from outside and not by a click handler, so the page is told of the
        // change before the renderer is asked to render.
        fixture.page->StateHasChanged();
        fixture.renderer.RenderIfPending();
    }
    // Holds the size from the last iteration, not a sum or a mean.
    state.counters["patch_bytes"] = static_cast<double>(fixture.sink.lastBytes);
}
BENCHMARK(BM_RenderAndDiff3000RowsOneAttributeChanged)->Unit(benchmark::kMicrosecond);

void BM_FirstRender3000Rows(benchmark::State& state) {
    for (auto _ : state) {
        // Built and destroyed inside the loop: the time covers making the 12,000 row strings, the
        // first render and the teardown.
        Fixture fixture;
        benchmark::DoNotOptimize(fixture.sink.lastBytes);
        state.counters["patch_bytes"] = static_cast<double>(fixture.sink.lastBytes);
    }
}
BENCHMARK(BM_FirstRender3000Rows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // BENCHMARK_MAIN is written out by hand so that a QCoreApplication exists while the benchmarks
    // run.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
