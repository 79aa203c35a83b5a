#include "bench/ui/editor_fixture.h"

#include "bench/transcript_fixture.h"
#include "support/ui/memory_file.h"

#include <stdexcept>

namespace quorvel::bench {

void ScriptEditorTranscript(test::WorkspaceFakes& fakes) {
    fakes.playback->duration = EditorDuration;
    fakes.engine->script = [segments = MakeEngineSegments(EditorSegments, EditorDuration)](test::FakeRecognition& run) {
        run.Emit(segments);
        return 0;
    };
}

EditorFixture::EditorFixture(test::TestRenderer& ui) {
    fakes.Register(services.Registrations());
    ScriptEditorTranscript(fakes);
    page = std::make_shared<components::pages::Transcribe>(services.Page());
    ui.Render(page);
    ui.ChooseFiles(ui.Find("#workspace-file-input"), {test::MakeMemoryFile("talk.mp3", "audio").File});
    ui.SettleUntil([&] { return ui.TryFind("button.play-button").has_value(); }, std::chrono::seconds(60));
    ui.Click(ui.Find("button.editor-toggle"));
    ui.Click(ui.Find("button.play-button"));
    if (ui.FindAll("textarea.segment-text").size() != EditorSegments) throw std::logic_error("the editor is not open");
}

}  // namespace quorvel::bench
