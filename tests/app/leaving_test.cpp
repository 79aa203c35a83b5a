// Leaving the workspace by each way there is (the window's close button, the
// menu's Quit with its Ctrl+Q, the menu's About and update check), with and
// without unsaved changes, both answers, and a second request while the
// question is open. The router shows the real pages over fake services; the
// window is a plain widget watched as the application's window is.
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
#include "platform/ui/router.h"
#include "startup_fakes.h"
#include "support/ui/memory_file.h"
#include "support/ui/test_page_services.h"
#include "support/ui/test_renderer.h"
#include "workspace_fakes.h"

#include <gmock/gmock.h>

#include <QWidget>

#include <functional>
#include <typeindex>

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using components::pages::Transcribe;
namespace texts = components::pages::texts;

QString T(const char* text) { return QString::fromUtf8(text); }

class LeavingTest;

// One way of leaving: what the user does, and how to tell that it happened.
struct LeavingPath {
    const char* name;
    const char* action;  // named in the question
    std::function<void(LeavingTest&)> leave;
    std::function<bool(LeavingTest&)> left;
};

class LeavingTest : public ::testing::TestWithParam<LeavingPath> {
public:
    void SetUp() override {
        workspace_.Register(page_.Registrations());
        workspace_.engine->script = [](test::FakeRecognition& run) {
            run.Emit({{" Hello world.", 0, 100}, {" This is a test.", 102, 280}});
            return 0;
        };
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
        ui_.Renderer().DisposeComponent(router_);
        updates_->Answer.Release();
        ui_.Settle();
        EXPECT_THAT(ui_.Errors(), ::testing::IsEmpty());
    }

    // Imports a file; a new transcript has changes that were never saved.
    void MakeUnsavedTranscript() {
        file_ = test::MakeMemoryFile(QStringLiteral("speech.mp3"), QByteArray("audio bytes"));
        ui_.ChooseFiles(ui_.Find(QStringLiteral("#workspace-file-input")), {file_.File});
        ui_.SettleUntil([this] { return Workspace() && Workspace()->HasWorkToLose(); }, 30s);
    }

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
};

void PrintTo(const LeavingPath& path, std::ostream* out) { *out << path.name; }

const LeavingPath Paths[] = {
    {"CloseButton", texts::QuitAction, [](LeavingTest& t) { t.window_.close(); },
     [](LeavingTest& t) { return !t.window_.isVisible(); }},
    {"MenuQuitAndCtrlQ", texts::QuitAction, [](LeavingTest& t) { t.ChooseQuit(); },
     [](LeavingTest& t) { return !t.window_.isVisible(); }},
    {"About", texts::AboutAction, [](LeavingTest&) { AppMenuCommands::RequestAbout(); },
     [](LeavingTest& t) { return t.PageType() == typeid(components::pages::About); }},
    {"Updates", texts::UpdatesAction, [](LeavingTest&) { AppMenuCommands::RequestUpdateCheck(); },
     [](LeavingTest& t) { return t.PageType() == typeid(components::pages::Updates); }},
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

}  // namespace
}  // namespace quorvel
