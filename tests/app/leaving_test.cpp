// Leaving the workspace by each way there is (the window's close button, the
// menu's Quit with its Ctrl+Q, the menu's About and update check), with and
// without work to lose (an unsaved transcript, text typed into the focused
// segment box after a save, a recording or a transcription under way), both
// answers, and a second request while the question is open. The router shows
// the real pages over fake services; the window is a plain widget watched as
// the application's window is.
#include "app/app_menu_commands.h"
#include "app/components/about.h"
#include "app/components/page_routes.h"
#include "app/components/transcribe.h"
#include "app/components/transcribe_texts.h"
#include "app/routes.h"
#include "app/standard_menu_bar.h"
#include "app/startup/model_source.h"
#include "app/startup/updates.h"
#include "app/window_close_guard.h"
#include "platform/ui/focused_change.h"
#include "platform/ui/router.h"
#include "startup_fakes.h"
#include "support/ui/memory_file.h"
#include "support/ui/test_page_services.h"
#include "support/ui/test_renderer.h"
#include "workspace_fakes.h"

#include <gmock/gmock.h>

#include <QFileInfo>
#include <QWidget>

#include <atomic>
#include <functional>
#include <thread>
#include <tuple>
#include <typeindex>

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using components::pages::Transcribe;
namespace texts = components::pages::texts;

QString T(const char* text) { return QString::fromUtf8(text); }

class WorkspaceLeaving : public ::testing::Test {
public:
    void SetUp() override {
        workspace_.Register(page_.Registrations());
        // A run held by a test waits until it is released or cancelled.
        workspace_.engine->script = [this](test::FakeRecognition& run) {
            while (holdRun_ && !run.ShouldAbort()) std::this_thread::sleep_for(1ms);
            if (run.ShouldAbort()) runAborted_ = true;
            run.Emit({{" Hello world.", 0, 100}, {" This is a test.", 102, 280}});
            return 0;
        };
        // The page asks for the focused box's text as the bridge script is asked.
        page_.Js.SetEffect(T(platform::ReportFocusedChangeFunction), [this] { ui_.ReportTyped(); });
        // The start-up and Updates pages stay in their checks.
        updates_->Answer.Set();
        page_.Registrations().AddSingleton<update::IUpdateService>(updates_);
        page_.Registrations().AddSingleton<platform::Launcher>(std::make_shared<test::FakeLauncher>());
        page_.Registrations().AddSingleton<services::model::ModelSource>(
            std::make_shared<services::model::ModelSource>());
        router_ = std::make_shared<platform::Router>(components::Routes::Table(page_.Page()), page_.Navigation,
                                                     &page_.Js);
        ui_.Render(router_);
        page_.Navigation.NavigateTo(QString::fromLatin1(components::WorkspaceRoute));
        ui_.Settle();
        window_.show();
    }

    void TearDown() override {
        holdRun_ = false;
        ui_.Renderer().DisposeComponent(router_);
        updates_->Answer.Release();
        ui_.Settle();
        EXPECT_THAT(ui_.Errors(), ::testing::IsEmpty());
    }

    // Imports a file; a new transcript has changes that were never saved.
    void MakeUnsavedTranscript() {
        file_ = test::MakeMemoryFile(QStringLiteral("speech.mp3"), QByteArray("audio bytes"));
        ui_.ChooseFiles(ui_.Find(QStringLiteral("#workspace-file-input")), {file_.File});
        ui_.SettleUntil([this] { return Workspace() && Workspace()->HasTranscription() && !Workspace()->IsBusy(); },
                        30s);
    }

    // Saves the transcript, opens the segment editor and types into the first
    // box without leaving it.
    void TypeIntoASavedTranscript() {
        MakeUnsavedTranscript();
        ui_.Click(ui_.Find(QStringLiteral("button.save-button")));
        ui_.Click(ui_.Find(QStringLiteral("button[data-format=text]")));
        // Until the saved caption's pause has passed: no work may outlive the test.
        ui_.SettleUntil([this] { return !Workspace()->HasWorkToLose() && !Workspace()->IsBusy(); }, 5s);
        ui_.Click(ui_.Find(QStringLiteral("button.editor-toggle")));
        ui_.TypeAndStay(FirstBox(), Typed);
    }

    void StartRecording() {
        ui_.Click(ui_.Find(QStringLiteral("button.record-button")));
        ui_.SettleUntil([this] { return workspace_.recorder->recording; }, 5s);
    }

    // Imports a file whose transcription runs until the test lets it go.
    void StartTranscription() {
        holdRun_ = true;
        file_ = test::MakeMemoryFile(QStringLiteral("speech.mp3"), QByteArray("audio bytes"));
        ui_.ChooseFiles(ui_.Find(QStringLiteral("#workspace-file-input")), {file_.File});
        ui_.SettleUntil([this] { return Workspace()->HasActiveTranscription(); }, 30s);
        transcribing_ = Workspace();
    }

    test::Element FirstBox() const { return ui_.Find(QStringLiteral("textarea.segment-text")); }

    std::shared_ptr<Transcribe> Workspace() const { return std::dynamic_pointer_cast<Transcribe>(router_->CurrentPage()); }
    std::type_index PageType() const { return typeid(*router_->CurrentPage()); }
    bool DialogShown() const { return ui_.TryFind(QStringLiteral(".dialog-backdrop")).has_value(); }
    QString Question() const { return ui_.Find(QStringLiteral("#unsaved-message")).Text(); }
    void Answer(const char* button) {
        ui_.Click(ui_.Find(QString::fromLatin1(button)));
        ui_.Settle();
    }

    // The menu bar's Quit, as the application builds it: it closes the window.
    void ChooseQuit() {
        const auto menus = StandardMenuBar(QStringLiteral("Quorvel"), [this] { window_.close(); });
        const MenuNode& quit = menus.front().children.front();
        ASSERT_EQ(quit.shortcut, QKeySequence(Qt::CTRL | Qt::Key_Q));
        quit.handler();
    }

    test::WorkspaceFakes workspace_;
    std::shared_ptr<test::FakeUpdateService> updates_ = std::make_shared<test::FakeUpdateService>();
    test::TestPageServices page_;
    test::TestRenderer ui_;
    std::shared_ptr<platform::Router> router_;
    QWidget window_;
    WindowCloseGuard guard_{window_, [this] { return router_->CurrentPage(); }};
    test::MemoryFile file_;
    std::atomic<bool> holdRun_{false};
    std::atomic<bool> runAborted_{false};
    // The page whose run was started, also once it is no longer shown.
    std::shared_ptr<Transcribe> transcribing_;

    static inline const QString Typed = QStringLiteral("Hello there, typed and not yet left.");
};

// One way of leaving: what the user does, and how to tell that it happened.
struct LeavingPath {
    const char* name;
    const char* action;           // named in the question about a transcript
    const char* actionAfterWork;  // and in the one about work under way
    std::function<void(WorkspaceLeaving&)> leave;
    std::function<bool(WorkspaceLeaving&)> left;
};

void PrintTo(const LeavingPath& path, std::ostream* out) { *out << path.name; }

class LeavingTest : public WorkspaceLeaving, public ::testing::WithParamInterface<LeavingPath> {};

const LeavingPath Paths[] = {
    {"CloseButton", texts::QuitAction, "quit", [](WorkspaceLeaving& t) { t.window_.close(); },
     [](WorkspaceLeaving& t) { return !t.window_.isVisible(); }},
    {"MenuQuitAndCtrlQ", texts::QuitAction, "quit", [](WorkspaceLeaving& t) { t.ChooseQuit(); },
     [](WorkspaceLeaving& t) { return !t.window_.isVisible(); }},
    {"About", texts::AboutAction, "open About", [](WorkspaceLeaving&) { AppMenuCommands::RequestAbout(); },
     [](WorkspaceLeaving& t) { return t.PageType() == typeid(components::pages::About); }},
    {"Updates", texts::UpdatesAction, "check for updates", [](WorkspaceLeaving&) { AppMenuCommands::RequestUpdateCheck(); },
     [](WorkspaceLeaving& t) { return t.PageType() == typeid(components::pages::Updates); }},
};

INSTANTIATE_TEST_SUITE_P(Paths, LeavingTest, ::testing::ValuesIn(Paths),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(LeavingTest, WithoutUnsavedChangesLeavesAtOnce) {
    GetParam().leave(*this);
    ui_.Settle();
    EXPECT_FALSE(DialogShown());
    EXPECT_TRUE(GetParam().left(*this));
}

TEST_P(LeavingTest, KeepingStaysOnTheWorkspaceWithEverythingAsItWas) {
    MakeUnsavedTranscript();
    const auto page = Workspace();
    const QString markup = ui_.Markup();
    GetParam().leave(*this);
    ui_.Settle();
    ASSERT_TRUE(DialogShown());
    EXPECT_EQ(Question(), T(texts::UnsavedQuestionStart) + T(GetParam().action) + T(texts::UnsavedQuestionEnd));
    EXPECT_FALSE(GetParam().left(*this));

    Answer("button.dialog-keep");
    EXPECT_FALSE(DialogShown());
    EXPECT_FALSE(GetParam().left(*this));
    EXPECT_TRUE(window_.isVisible());
    EXPECT_EQ(Workspace(), page);
    EXPECT_EQ(ui_.Markup(), markup);
    EXPECT_TRUE(page->HasWorkToLose());
}

TEST_P(LeavingTest, ASecondRequestDoesNotAskAgainAndDiscardingLeaves) {
    MakeUnsavedTranscript();
    GetParam().leave(*this);
    ui_.Settle();
    ASSERT_TRUE(DialogShown());
    const QString question = Question();
    // Every way of leaving, again, while the question is open.
    for (const auto& again : Paths) {
        SCOPED_TRACE(again.name);
        again.leave(*this);
        ui_.Settle();
        EXPECT_EQ(ui_.FindAll(QStringLiteral(".dialog-backdrop")).size(), 1u);
        EXPECT_EQ(Question(), question);
        EXPECT_FALSE(again.left(*this));
    }

    Answer("button.dialog-discard");
    ui_.SettleUntil([this] { return GetParam().left(*this); }, 5s);
    EXPECT_TRUE(GetParam().left(*this));
    EXPECT_FALSE(DialogShown());
}

// Work that leaving would lose: how the test makes it, the question it
// brings with the dialog's captions, and what keeping it and letting it go
// do to it.
struct WorkToLose {
    const char* name;
    std::function<void(WorkspaceLeaving&)> make;
    std::function<QString(const LeavingPath& path)> question;
    texts::DialogCaptions captions;
    std::function<void(WorkspaceLeaving&)> goesOnAfterKeeping;
    std::function<void(WorkspaceLeaving&)> stoppedAfterLeaving;
};

const WorkToLose Works[] = {
    {"TextTypedIntoTheFocusedBox", [](WorkspaceLeaving& t) { t.TypeIntoASavedTranscript(); },
     [](const LeavingPath& path) {
         return T(texts::UnsavedQuestionStart) + T(path.action) + T(texts::UnsavedQuestionEnd);
     },
     texts::TranscriptDialog,
     [](WorkspaceLeaving& t) {
         // Taken as the box's change would have taken it: in the box and in the transcript.
         EXPECT_EQ(t.FirstBox().Value(), WorkspaceLeaving::Typed);
         EXPECT_TRUE(t.Workspace()->TranscriptionText().startsWith(WorkspaceLeaving::Typed));
         EXPECT_TRUE(t.Workspace()->HasWorkToLose());
     },
     [](WorkspaceLeaving&) {}},
    {"Recording", [](WorkspaceLeaving& t) { t.StartRecording(); },
     [](const LeavingPath& path) {
         return QStringLiteral("A recording is under way. Discard it and %1?").arg(T(path.actionAfterWork));
     },
     // The button says what becomes of the recording.
     texts::DialogCaptions{"Recording under way", "Keep recording", "Discard the recording"},
     [](WorkspaceLeaving& t) {
         EXPECT_TRUE(t.workspace_.recorder->recording);
         EXPECT_EQ(t.workspace_.recorder->stops, 0);
         // The recording ends as ever: stopped by the user, then transcribed
         // and kept for playing.
         t.ui_.Click(t.ui_.Find(QStringLiteral("button.record-button")));
         t.ui_.SettleUntil([&t] { return t.Workspace()->HasTranscription(); }, 30s);
         EXPECT_TRUE(QFileInfo::exists(t.workspace_.recorder->stopPath));
     },
     [](WorkspaceLeaving& t) {
         // Said to be discarded, and so it is: nothing of it stays behind.
         t.ui_.SettleUntil([&t] { return !t.workspace_.recorder->recording; }, 5s);
         EXPECT_EQ(t.workspace_.recorder->stops, 1);
         EXPECT_FALSE(QFileInfo::exists(t.workspace_.recorder->stopPath));
     }},
    {"Transcription", [](WorkspaceLeaving& t) { t.StartTranscription(); },
     [](const LeavingPath& path) {
         return QStringLiteral("A transcription is under way. Cancel it and %1?").arg(T(path.actionAfterWork));
     },
     texts::TranscriptionDialog,
     [](WorkspaceLeaving& t) {
         EXPECT_TRUE(t.Workspace()->HasActiveTranscription());
         t.holdRun_ = false;
         t.ui_.SettleUntil([&t] { return t.Workspace()->HasTranscription(); }, 30s);
         EXPECT_FALSE(t.runAborted_);
     },
     [](WorkspaceLeaving& t) {
         // Cancelled before or while the recogniser ran: it was held until then.
         t.ui_.SettleUntil([&t] { return !t.transcribing_->IsBusy(); }, 5s);
         EXPECT_FALSE(t.transcribing_->HasTranscription());
         EXPECT_TRUE(t.runAborted_ || t.workspace_.engine->RunCount() == 0);
     }},
};

void PrintTo(const WorkToLose& work, std::ostream* out) { *out << work.name; }

class LeavingWithWorkTest : public WorkspaceLeaving,
                            public ::testing::WithParamInterface<std::tuple<LeavingPath, WorkToLose>> {
protected:
    const LeavingPath& Path() const { return std::get<0>(GetParam()); }
    const WorkToLose& Work() const { return std::get<1>(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(PathsAndWork, LeavingWithWorkTest,
                         ::testing::Combine(::testing::ValuesIn(Paths), ::testing::ValuesIn(Works)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

TEST_P(LeavingWithWorkTest, AsksAndKeepingLetsTheWorkGoOn) {
    Work().make(*this);
    Path().leave(*this);
    ui_.Settle();
    ASSERT_TRUE(DialogShown());
    EXPECT_EQ(Question(), Work().question(Path()));
    EXPECT_EQ(ui_.Find(QStringLiteral("#unsaved-title")).Text(), T(Work().captions.Title));
    EXPECT_EQ(ui_.Find(QStringLiteral("button.dialog-keep")).Text(), T(Work().captions.Keep));
    EXPECT_EQ(ui_.Find(QStringLiteral("button.dialog-discard")).Text(), T(Work().captions.LetGo));
    EXPECT_FALSE(Path().left(*this));

    Answer("button.dialog-keep");
    EXPECT_FALSE(DialogShown());
    EXPECT_FALSE(Path().left(*this));
    EXPECT_TRUE(window_.isVisible());
    Work().goesOnAfterKeeping(*this);
}

TEST_P(LeavingWithWorkTest, LettingTheWorkGoStopsItAndLeaves) {
    Work().make(*this);
    Path().leave(*this);
    ui_.Settle();
    ASSERT_TRUE(DialogShown());
    Answer("button.dialog-discard");
    ui_.SettleUntil([this] { return Path().left(*this); }, 5s);
    Work().stoppedAfterLeaving(*this);
}

// A page that cannot report the typed text: a renderer that hung does not
// answer; one that crashed fails the call when its page is loaded anew.
struct PageFault {
    const char* name;
    std::function<void(test::TestJsRuntime&, const QString& function)> make;
    bool waitedFor;  // for a while, before the leave goes on
};

void PrintTo(const PageFault& fault, std::ostream* out) { *out << fault.name; }

const PageFault Faults[] = {
    {"Hung", [](test::TestJsRuntime& js, const QString& function) { js.Hold(function); }, true},
    {"Crashed",
     [](test::TestJsRuntime& js, const QString& function) {
         js.SetError(function, QStringLiteral("The page was reloaded."));
     },
     false},
};

class UnreportedTextTest : public WorkspaceLeaving, public ::testing::WithParamInterface<PageFault> {};

INSTANTIATE_TEST_SUITE_P(Faults, UnreportedTextTest, ::testing::ValuesIn(Faults),
                         [](const auto& info) { return std::string(info.param.name); });

// The window's close and the menu's navigation are held for a while at
// most, not for good; without the typed text, nothing is lost that the
// workspace knows of.
TEST_P(UnreportedTextTest, HoldsALeaveOnlyForAWhile) {
    TypeIntoASavedTranscript();
    const auto report = T(platform::ReportFocusedChangeFunction);
    page_.Js.SetEffect(report, [] {});
    GetParam().make(page_.Js, report);
    for (const auto* path : {&Paths[0], &Paths[2]}) {
        SCOPED_TRACE(path->name);
        window_.show();
        path->leave(*this);
        ui_.Settle();
        EXPECT_EQ(path->left(*this), !GetParam().waitedFor);
        ui_.SettleUntil([this, path] { return path->left(*this); }, 10s);
        EXPECT_FALSE(DialogShown());
    }
    page_.Js.Release(report);
}

}  // namespace
}  // namespace quorvel
