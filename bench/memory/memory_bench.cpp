// Memory across transcriptions: the workspace page in the real web view
// (offscreen) imports the same minute of speech again and again through its
// whole road (import copy, ffmpeg, whisper.cpp with a generated model, the
// transcript shown, the audio loaded in the player), in one process. After
// each run, once the page is idle, it prints the process's resident memory
// and what the C allocator holds: in use, and free in its lists (part of
// which it may have handed back to the system while keeping the addresses).
//
//   quorvel_memory_bench [--runs N]   N transcriptions (default 20)
// `cmake --build --preset release --target run_memory_bench` makes the
// model and the speech first.
#include "app/components/transcribe.h"
#include "bench/show/scripted_workspace.h"
#include "bench/support/web_view_main.h"
#include "bench/support/web_view_timing.h"
#include "core/application_files.h"
#include "core/whisper_local_service.h"
#include "platform/host/service_collection.h"
#include "platform/ui/ui_event.h"
#include "platform/ui/web_view_host.h"
#include "support/ui/memory_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>

#include <cstdio>
#include <stdexcept>

namespace quorvel {
namespace {

using components::pages::Transcribe;

constexpr int Idle = 1500;  // ms the page is left alone before memory is read

double ResidentMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read /proc/self/status");
    for (const auto& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    throw std::runtime_error("no VmRSS in /proc/self/status");
}

void PrintMemory(const char* when, double baseline) {
    const auto heap = mallinfo2();
    const double rss = ResidentMegabytes();
    std::printf("%-14s RSS %7.1f MB (%+6.1f)  allocator: in use %7.1f MB, free in its lists %7.1f MB\n", when, rss,
                rss - baseline, static_cast<double>(heap.uordblks + heap.hblkhd) / 1048576.0,
                static_cast<double>(heap.fordblks) / 1048576.0);
    std::fflush(stdout);
}

void Pause(int milliseconds) {
    bool due = false;
    QTimer::singleShot(milliseconds, [&] { due = true; });
    bench::SpinUntil([&] { return due; });
}

int Measure(int runs) {
    QTemporaryDir root;
    if (!root.isValid()) throw std::runtime_error("cannot create a temporary folder");
    const platform::FileSystem fileSystem(root.filePath("cache"), root.filePath("package"));
    QDir().mkpath(ApplicationCacheFolder(fileSystem));
    if (!QFile::link(QUORVEL_BENCH_MODEL, QDir(ApplicationCacheFolder(fileSystem)).filePath(WhisperModelFileName)))
        throw std::runtime_error("cannot link the model into the cache folder");
    QFile audio(QUORVEL_BENCH_SPEECH);
    if (!audio.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the speech file");
    const auto audioBytes = audio.readAll();

    platform::ServiceCollection services;
    services.AddSingleton<WhisperLocalService>(
        [&](platform::ServiceProvider&) { return std::make_shared<WhisperLocalService>(fileSystem); });
    bench::AddWorkspaceServices(services, fileSystem);
    const auto provider = services.BuildServiceProvider();
    // The model loads when the service is first asked for, as in the application.
    provider->GetRequiredService<WhisperLocalService>();

    platform::WebViewHost view;
    auto page = std::make_shared<Transcribe>(platform::PageServices{*provider, view.Navigation(), view.Js()});
    view.Start(page);
    view.resize(1000, 700);
    view.show();
    bench::SpinUntil([&] { return view.ComponentRenderer().Tree().Nodes.size() > 1; });
    Pause(Idle);
    const double empty = ResidentMegabytes();
    std::printf("%d transcriptions of a minute of speech; idle memory of this process after each\n", runs);
    PrintMemory("empty page", empty);

    double afterFirst = 0, highest = 0;
    for (int run = 1; run <= runs; ++run) {
        platform::UiEvent change;
        change.Type = QStringLiteral("change");
        change.Files.push_back(test::MakeMemoryFile(QStringLiteral("speech.wav"), audioBytes).File);
        // From the second run on, the unsaved transcript is discarded first.
        QTimer::singleShot(0, [&] { page->ResolveUnsavedConfirmation(true); });
        bench::Await(page->OnInputFileChange(change), std::chrono::minutes(10));
        if (!page->HasTranscription()) throw std::runtime_error("the run ended without a transcript");
        bench::SpinUntil([&] { return !page->IsBusy(); });
        Pause(Idle);
        const double rss = ResidentMegabytes();
        if (run == 1) afterFirst = rss;
        else highest = std::max(highest, rss);
        PrintMemory(QStringLiteral("after run %1").arg(run).toUtf8().constData(), empty);
    }
    if (runs > 1)
        std::printf("largest growth after the first run: %+.1f MB (goal: within +20 MB)\n", highest - afterFirst);
    return 0;
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
    return quorvel::bench::RunWebViewBenchmark(argc, argv, 20, quorvel::Measure);
}
