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
#include "app/components/audio_converter.h"
#include "app/components/transcribe.h"
#include "app/file_saver.h"
#include "bench/show/static_floor.h"
#include "bench/support/paired_runs.h"
#include "bench/support/web_view_main.h"
#include "bench/support/web_view_timing.h"
#include "bench/transcript_fixture.h"
#include "core/application_files.h"
#include "core/qt_audio_playback_service.h"
#include "core/qt_audio_recorder_service.h"
#include "core/whisper_local_service.h"
#include "platform/device/clipboard.h"
#include "platform/host/service_collection.h"
#include "platform/ui/browser_file.h"
#include "platform/ui/html_serializer.h"
#include "platform/ui/ui_event.h"
#include "platform/ui/web_view_host.h"
#include "support/fake_speech_engine.h"
#include "support/ui/memory_file.h"
#include "support/wav_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>


#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>

namespace quorvel {
namespace {

using bench::Clock;
using components::pages::AudioConverter;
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
    QTemporaryDir root;
    if (!root.isValid()) throw std::runtime_error("cannot create a temporary folder");
    const platform::FileSystem fileSystem(root.filePath("cache"), root.filePath("package"));
    QDir().mkpath(ApplicationCacheFolder(fileSystem));
    // The scripted engine loads anything: the file only has to be there.
    QFile model(ApplicationModelPath(fileSystem));
    if (!model.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot create the model file");
    model.close();
    const auto audioPath = root.filePath("speech.wav");
    test::WavFixture().Samples(std::vector<qint32>(2 * 16000, 0)).WriteTo(audioPath);
    QFile audio(audioPath);
    if (!audio.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the audio file");
    const auto audioBytes = audio.readAll();

    std::atomic<Clock::rep> recognised{0};
    auto engine = std::make_shared<test::FakeSpeechEngine>();
    engine->script = [segments = bench::MakeEngineSegments(SegmentCount, Duration), &recognised](test::FakeRecognition& run) {
        run.Emit(segments);
        recognised = Clock::now().time_since_epoch().count();
        return 0;
    };
    platform::ServiceCollection services;
    services.AddSingleton<WhisperLocalService>(
        [&](platform::ServiceProvider&) { return std::make_shared<WhisperLocalService>(fileSystem, engine); });
    services.AddSingleton<CacheFileLedger>(
        std::make_shared<CacheFileLedger>(CacheFileLedgerFolder(fileSystem), fileSystem.CacheDirectory()));
    services.AddSingleton<IAudioRecorderService, QtAudioRecorderService, CacheFileLedger>();
    services.AddSingleton<IAudioPlaybackService, QtAudioPlaybackService>();
    services.AddSingleton<platform::IFileSaver>(std::make_shared<FileSaver>());
    services.AddSingleton<platform::Clipboard>(
        std::shared_ptr<platform::Clipboard>(std::shared_ptr<void>(), &platform::Clipboard::Default()));
    services.AddSingleton<platform::FileSystem>(std::make_shared<platform::FileSystem>(fileSystem));
    services.AddSingleton<AudioConverter>(std::make_shared<AudioConverter>());
    const auto provider = services.BuildServiceProvider();

    platform::WebViewHost view;
    const platform::PageServices pageServices{*provider, view.Navigation(), view.Js()};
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
        recognised = 0;
        clock.Start(Clock::now());
        platform::UiEvent change;
        change.Type = QStringLiteral("change");
        change.Files.push_back(test::MakeMemoryFile(QStringLiteral("speech.wav"), audioBytes).File);
        // From the second run on, the unsaved transcript is discarded first.
        QTimer::singleShot(0, [&] { page->ResolveUnsavedConfirmation(true); });
        bench::Await(page->OnInputFileChange(change));
        if (!recognised) throw std::runtime_error("the import did not reach the recognition");
        page->StateHasChanged();
        clock.SetStart(Clock::time_point(Clock::duration(recognised.load())));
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
