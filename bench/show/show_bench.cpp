// Showing a finished 3-hour transcript of 3,000 segments on the workspace
// page, in the real web view (offscreen). The page runs its real import
// road on a short WAV file (import copy, ffmpeg, the speech service), with a
// scripted speech engine that returns the 3,000 segments at once, so that
// only the showing is left to time:
//   - C++: from the engine's last segment to the last patch handed to the
//     web view (the service's document, the page's state, formatting the
//     text, render, diff and the patch's serialisation);
//   - web view: until the web view has applied that patch (a script call
//     sent after it returns once the page has handled the patch);
// and the same for opening the segment editor, 3,000 rows of editable text.
// The web view answers that call only when it is free again, so its time
// takes in the style and layout work that the patch set off; "drawn" is
// until the frame after it was drawn. Each run also loads the same markup
// as a static page in a bare web view (the floor, static_floor.h).
//
//   quorvel_show_bench [--runs N]     N of each (default 7)
#include "app/components/transcribe.h"
#include "bench/show/scripted_workspace.h"
#include "bench/show/static_floor.h"
#include "bench/support/paired_runs.h"
#include "bench/support/web_view_main.h"
#include "bench/support/web_view_timing.h"
#include "platform/ui/browser_file.h"
#include "platform/ui/html_serializer.h"
#include "platform/ui/ui_event.h"
#include "platform/ui/web_view_host.h"
#include "support/ui/memory_file.h"

#include <QFile>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace quorvel {
namespace {

using bench::Clock;
using components::pages::Transcribe;

constexpr int SegmentCount = 3000;
const auto Duration = TimeSpan::FromSeconds(3 * 3600);

struct Row {
    std::vector<double> cpp, applied, drawn, floor;
    qint64 patchBytes = 0;

    void Add(const bench::RenderClock& clock, double floorMs) {
        cpp.push_back(clock.CppMs());
        applied.push_back(clock.AppliedMs());
        drawn.push_back(clock.DrawnMs());
        floor.push_back(floorMs);
        patchBytes = std::max(patchBytes, clock.LargestPatchBytes());
    }
    void Print(const char* what) const {
        std::printf("%s (largest patch %.1f MB):\n  C++ %s  applied %s  drawn %s  floor (static page drawn) %s\n",
                    what, static_cast<double>(patchBytes) / 1e6, bench::Spread::Of(cpp).Text(1).c_str(),
                    bench::Spread::Of(applied).Text(1).c_str(), bench::Spread::Of(drawn).Text(1).c_str(),
                    bench::Spread::Of(floor).Text(1).c_str());
    }
};

constexpr int ViewWidth = 1280, ViewHeight = 800;

int Measure(int runs) {
    bench::ScriptedWorkspace workspace(SegmentCount, Duration, std::vector<qint32>(2 * 16000, 0));
    QFile audio(workspace.AudioPath());
    if (!audio.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the audio file");
    const auto audioBytes = audio.readAll();

    platform::WebViewHost view;
    const platform::PageServices pageServices{workspace.Provider(), view.Navigation(), view.Js()};
    auto page = std::make_shared<Transcribe>(pageServices);
    bench::InjectPageProbes(view);
    bench::RenderClock clock(view, QStringLiteral("pageProbes.nextFrame"));
    view.Start(page);
    view.resize(ViewWidth, ViewHeight);
    view.show();
    bench::SpinUntil([&] { return view.ComponentRenderer().Tree().Nodes.size() > 1; });

    std::printf("a 3-hour transcript of %d segments, %d runs each; ms from the start, median (min-max)\n",
                SegmentCount, runs);
    std::fflush(stdout);
    bench::StaticFloor floor(ViewWidth, ViewHeight);
    const auto floorMs = [&] { return floor.LoadMs(platform::ToHtml(view.ComponentRenderer().Tree())); };
    Row done, editor;
    for (int run = 0; run < runs; ++run) {
        // The transcript appears: a new import whose recognition ends at once.
        workspace.ResetRecognised();
        clock.Start(Clock::now());
        platform::UiEvent change;
        change.Type = QStringLiteral("change");
        change.Files.push_back(test::MakeMemoryFile(QStringLiteral("speech.wav"), audioBytes).File);
        // From the second run on, the unsaved transcript is discarded first.
        QTimer::singleShot(0, [&] { page->ResolveUnsavedConfirmation(true); });
        bench::Await(page->OnInputFileChange(change));
        if (!workspace.Recognised()) throw std::runtime_error("the import did not reach the recognition");
        page->StateHasChanged();
        clock.SetStart(Clock::time_point(Clock::duration(workspace.Recognised())));
        bench::SpinUntil([&] { return clock.Settled(); });
        if (!page->HasTranscription()) throw std::runtime_error("no transcript on the page");
        done.Add(clock, floorMs());

        // The segment editor opens on the same transcript, then closes.
        clock.Start(Clock::now());
        page->ToggleTranscriptEditor();
        page->StateHasChanged();
        bench::SpinUntil([&] { return clock.Settled(); });
        editor.Add(clock, floorMs());
        page->ToggleTranscriptEditor();
        page->StateHasChanged();
        bench::SpinUntil([&] { return clock.Settled(); });
    }
    done.Print("transcript shown after the run");
    editor.Print("segment editor opened");
    std::printf("goal: the transcript applied under 100 ms, the editor under 150 ms\n");
    return 0;
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
    return quorvel::bench::RunWebViewBenchmark(argc, argv, 7, quorvel::Measure);
}
