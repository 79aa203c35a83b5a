// The workspace page in the real web view, in a window on the display it is
// given, with a finished 3-hour transcript of 3,000 segments in the open
// segment editor and its audio (a 120 s tone) playing on the default
// PulseAudio sink. Prints "playing" once the position moves, then runs
// until it is ended. The editor playback benchmark measures its CPU.
#include "app/components/transcribe.h"
#include "bench/show/scripted_workspace.h"
#include "core/audio_playback_service.h"
#include "bench/support/web_view_timing.h"
#include "platform/ui/software_scene_graph.h"
#include "platform/ui/ui_event.h"
#include "platform/ui/web_view_host.h"
#include "support/ui/memory_file.h"
#include "support/wav_fixture.h"

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <exception>

namespace quorvel {
namespace {

int Run() {
    bench::ScriptedWorkspace workspace(3000, TimeSpan::FromSeconds(3 * 3600), test::ToneSamples(120));
    QFile audio(workspace.AudioPath());
    if (!audio.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the audio file");

    platform::WebViewHost view;
    const platform::PageServices pageServices{workspace.Provider(), view.Navigation(), view.Js()};
    auto page = std::make_shared<components::pages::Transcribe>(pageServices);
    view.Start(page);
    view.resize(1280, 800);
    view.show();
    bench::SpinUntil([&] { return view.ComponentRenderer().Tree().Nodes.size() > 1; });

    platform::UiEvent change;
    change.Type = QStringLiteral("change");
    change.Files.push_back(test::MakeMemoryFile(QStringLiteral("speech.wav"), audio.readAll()).File);
    bench::Await(page->OnInputFileChange(change));
    if (!page->HasTranscription()) throw std::runtime_error("no transcript on the page");
    page->ToggleTranscriptEditor();
    page->StateHasChanged();
    bench::Await(page->ToggleAudioPlaybackAsync());
    const auto player = workspace.Provider().GetService<IAudioPlaybackService>();
    bench::SpinUntil([&] { return player->IsPlaying() && player->Position() > TimeSpan(); });
    std::puts("playing");
    std::fflush(stdout);
    return QApplication::exec();
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
    quorvel::platform::WebViewHost::RegisterScheme();
    QApplication app(argc, argv);
    // As the application chooses, unless the environment names a backend.
    quorvel::platform::UseSoftwareSceneGraphWithoutGpu();
    try {
        return quorvel::Run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
