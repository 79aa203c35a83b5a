#include "workspace_page.h"

#include "support/ui/memory_file.h"

#include <QJsonArray>

namespace quorvel::test {
namespace {

// What the renderer shows once the page is gone.
class Blank : public platform::Component {
public:
    void Render(platform::HtmlBuilder&) override {}
};

}  // namespace

WorkspacePageTest::WorkspacePageTest() {
    fakes.Register(services.Registrations());
}

void WorkspacePageTest::TearDown() {
    if (!page) return;
    const std::weak_ptr<const components::pages::Transcribe> left = page;
    ui.Renderer().DisposeComponent(page);
    page.reset();
    ui.Render(std::make_shared<Blank>());
    ui.SettleUntil([&left] { return left.expired(); }, std::chrono::seconds(30));
}

void WorkspacePageTest::ShowTranscript(std::vector<EngineSegment> segments) {
    fakes.engine->script = [segments](FakeRecognition& run) {
        run.Emit(segments);
        return 0;
    };
    page = std::make_shared<components::pages::Transcribe>(services.Page());
    ui.Render(page);
    const auto loads = Loads();
    ui.ChooseFiles(ui.Find("#workspace-file-input"), {MakeMemoryFile("talk.mp3", "not really audio").File});
    SettleTranscription(loads);
}

void WorkspacePageTest::ReplaceTranscript(std::vector<EngineSegment> segments) {
    fakes.engine->script = [segments](FakeRecognition& run) {
        run.Emit(segments);
        return 0;
    };
    const auto loads = Loads();
    ui.ChooseFiles(ui.Find("#workspace-file-input"), {MakeMemoryFile("again.mp3", "not really audio").File});
    ui.SettleUntil([this] { return ui.TryFind("button.dialog-discard").has_value(); });
    ui.Click(ui.Find("button.dialog-discard"));
    SettleTranscription(loads);
}

qsizetype WorkspacePageTest::Loads() const {
    return fakes.playback->calls.filter(QStringLiteral("load ")).size();
}

void WorkspacePageTest::SettleTranscription(qsizetype loadsBefore) {
    // The audio is loaded once the run is over, whether the load works or not.
    ui.SettleUntil([this, loadsBefore] { return Loads() > loadsBefore && Status() == "Transcription finished."; });
}

std::vector<int> WorkspacePageTest::HighlightedRows() const {
    std::vector<int> rows;
    const auto buttons = TimeButtons();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const bool playing = buttons[i].HasClass("playing");
        EXPECT_EQ(buttons[i].Has("data-playing"), playing) << "row " << i;
        if (playing) rows.push_back(static_cast<int>(i));
    }
    return rows;
}

QString WorkspacePageTest::PositionLabel() const {
    return ui.FindAll("span.player-time").at(0).Text();
}

QString WorkspacePageTest::Status() const {
    return ui.Find("span.status-text").Text();
}

QString WorkspacePageTest::TranscriptState() const {
    return ui.Find("span.transcript-status").Text();
}

QStringList WorkspacePageTest::ScrolledRows() const {
    QStringList rows;
    for (const auto& call : services.Js.CallsTo("Quorvel.scrollSegmentIntoView")) rows << call.Args.at(0).toString();
    return rows;
}

QString WorkspacePageTest::FormattedText() const {
    return ui.Find("div.transcript-text").Text();
}

}  // namespace quorvel::test
