// The component contract, proven on the contract page without a web view:
// binding, events, file input, script calls, errors and lifecycle.
#include "contract_fixture.h"
#include "platform/ui/html_builder.h"
#include "support/event_loop.h"
#include "support/ui/memory_file.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <atomic>
#include <thread>

namespace quorvel::test {
namespace {

using ContractTest = ContractFixture;

TEST_F(ContractTest, HostileTextRendersAsText) {
    const auto hostile = QString::fromUtf8(ContractPage::HostileText);
    EXPECT_EQ(ui.Find("#hostile").Text(), hostile);
    EXPECT_EQ(*ui.Find("#hostile").Attribute("title"), hostile);
    EXPECT_FALSE(ui.Markup().contains("<script>"));
    EXPECT_TRUE(ui.Markup().contains("&lt;script&gt;window.pwned=1&lt;/script&gt;&quot;quoted&quot;"));
}

TEST_F(ContractTest, TwoWayBindingOnInputAndChange) {
    ui.Input(ui.Find("#prompt"), "hello");
    EXPECT_EQ(ui.Find("#prompt-echo").Text(), "hello");
    ui.Change(ui.Find("#notes"), "line one\nline two");
    EXPECT_EQ(ui.Find("#notes-echo").Text(), "line one\nline two");
    ui.ChangeWithoutValue(ui.Find("#notes"));
    EXPECT_EQ(ui.Find("#notes-echo").Text(), "") << "a change without value stores the empty text";
}

TEST_F(ContractTest, CheckBoxBindingRunsItsAfterCallback) {
    EXPECT_EQ(ui.Find("#flag").Checked(), true);
    ui.ChangeChecked(ui.Find("#flag"), false);
    EXPECT_EQ(ui.Find("#flag-state").Text(), "off");
    EXPECT_EQ(ui.Find("#flag-changes").Text(), "1");
    EXPECT_EQ(ui.Find("#flag").Checked(), false);
}

TEST_F(ContractTest, ClickAndKeyDownReachTheirHandlers) {
    ui.Click(ui.Find("#clicker"));
    ui.Click(ui.Find("#clicker"));
    EXPECT_EQ(ui.Find("#click-count").Text(), "2");
    ui.KeyDown(ui.Find("#keys"), "Escape");
    EXPECT_EQ(ui.Find("#last-key").Text(), "Escape");
}

TEST_F(ContractTest, TypedValueIsNotWrittenBackWhenTheRenderAgrees) {
    ui.Input(ui.Find("#prompt"), "abc");
    // The render after the input must not write the value the user typed.
    EXPECT_THAT(ui.Patches().last().toStdString(), testing::Not(testing::HasSubstr("[\"v\"")));
    EXPECT_THAT(ui.Patches().last().toStdString(), testing::HasSubstr("abc"));  // the echo
}

TEST_F(ContractTest, AnEscapedHandlerErrorGoesToTheHookAndThePageStaysUsable) {
    ui.Click(ui.Find("#throw"));
    ASSERT_EQ(ui.Errors().size(), 1);
    EXPECT_THAT(ui.Errors().front().toStdString(), testing::HasSubstr("deliberate handler failure"));
    ui.Click(ui.Find("#clicker"));
    EXPECT_EQ(ui.Find("#click-count").Text(), "1");
}

TEST_F(ContractTest, ScriptResultAndScriptErrorReachTheCaller) {
    QJsonObject echo{{"text", "from script"}, {"number", 42}};
    js.SetResult("testhost.echo", echo);
    ui.Input(ui.Find("#prompt"), "arg");
    ui.Click(ui.Find("#call-ok"));
    EXPECT_EQ(ui.Find("#js-result").Text(), "from script|42");
    ASSERT_EQ(js.CallsTo("testhost.echo").size(), 1u);
    EXPECT_EQ(js.CallsTo("testhost.echo")[0].Args, (QJsonArray{"arg", 42}));

    js.SetError("testhost.fail", "deliberate script failure");
    ui.Click(ui.Find("#call-fail"));
    EXPECT_EQ(ui.Find("#js-error").Text(), "deliberate script failure");
    EXPECT_TRUE(ui.Errors().isEmpty());
}

TEST_F(ContractTest, AsyncHandlerRendersAtSuspensionAndAtCompletion) {
    js.Hold("testhost.echo");
    js.SetResult("testhost.echo", QJsonObject{{"text", "late"}, {"number", 1}});
    ui.Click(ui.Find("#call-ok"));
    EXPECT_EQ(ui.Find("#js-result").Text(), "") << "suspended: the result is not there yet";
    // Handlers interleave while one waits.
    ui.Click(ui.Find("#clicker"));
    EXPECT_EQ(ui.Find("#click-count").Text(), "1");
    js.Release("testhost.echo");
    ui.Settle();
    EXPECT_EQ(ui.Find("#js-result").Text(), "late|1");
}

struct FileCase {
    const char* name;
    qint64 cap;
    int contentBytes;
    std::optional<qint64> reportedSize;
    bool succeeds;
    bool readsBeforeRefusal;
};

class FileInputTest : public ContractFixture, public testing::WithParamInterface<FileCase> {};

TEST_P(FileInputTest, StreamsWithinTheCap) {
    const auto& c = GetParam();
    Page()->SetFileCap(c.cap);
    QByteArray content(c.contentBytes, '\0');
    for (int i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
    auto file = MakeMemoryFile("clip.wav", content, c.reportedSize, QStringLiteral("/tmp/clip.wav"), 1000);
    ui.ChooseFiles(ui.Find("#file"), {file.File});
    ui.SettleUntil([&] { return ui.Find("#file-info").HasClass("idle"); });
    EXPECT_EQ(ui.Find("#file-name").Text(), "clip.wav");
    EXPECT_EQ(ui.Find("#file-native").Text(), "/tmp/clip.wav");
    if (c.succeeds) {
        EXPECT_EQ(ui.Find("#file-error").Text(), "");
        EXPECT_EQ(ui.Find("#file-read").Text(), QString::number(c.contentBytes));
        EXPECT_EQ(ui.Find("#file-sha").Text(), QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
    } else {
        EXPECT_THAT(ui.Find("#file-error").Text().toStdString(), testing::HasSubstr("exceeds the maximum"));
        EXPECT_EQ(file.Source->Reads() > 0, c.readsBeforeRefusal);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FileInputTest,
    testing::Values(FileCase{"empty", 100, 0, {}, true, false},
                    FileCase{"several_chunks", 100000, 4321, {}, true, false},
                    FileCase{"exactly_the_cap", 2500, 2500, {}, true, false},
                    FileCase{"one_byte_over_refused_before_reading", 2500, 2501, {}, false, false},
                    FileCase{"understated_size_caught_on_bytes_read", 2500, 5000, 10, false, true}),
    [](const auto& info) { return info.param.name; });

// A component whose state is changed from outside handlers.
class Counter : public platform::Component {
public:
    void Render(platform::HtmlBuilder& html) override {
        ++renders;
        html.Open("p").Attr("id", "count").Text(QString::number(count)).Close();
    }
    QCoro::Task<> OnInitializedAsync() override {
        co_await initGate;
        initialised = true;
    }
    QCoro::Task<> OnAfterRenderAsync(bool firstRender) override {
        firstRenderFlags.push_back(firstRender);
        co_return;
    }
    int count = 0;
    int renders = 0;
    bool initialised = false;
    platform::Reply<int> initGate;
    std::vector<bool> firstRenderFlags;
};

TEST(ComponentLifecycleTest, InitialisationRendersAtSuspensionAndCompletion) {
    TestRenderer ui;
    auto counter = std::make_shared<Counter>();
    ui.Render(counter);
    EXPECT_EQ(counter->renders, 1) << "rendered while initialisation waits";
    EXPECT_FALSE(counter->initialised);
    counter->initGate.Complete(1);
    ui.Settle();
    EXPECT_TRUE(counter->initialised);
    EXPECT_EQ(counter->renders, 2);
    EXPECT_EQ(counter->firstRenderFlags, (std::vector<bool>{true, false}));
}

TEST(ComponentLifecycleTest, StateHasChangedIsCoalesced) {
    TestRenderer ui;
    auto counter = std::make_shared<Counter>();
    counter->initGate.Complete(1);
    ui.Render(counter);
    const auto before = counter->renders;
    counter->count = 5;
    counter->StateHasChanged();
    counter->StateHasChanged();
    counter->StateHasChanged();
    ui.Settle();
    EXPECT_EQ(counter->renders, before + 1);
    EXPECT_EQ(ui.Find("#count").Text(), "5");
}

TEST(ComponentLifecycleTest, DispatchFromAnotherThreadRunsOnTheMainThread) {
    TestRenderer ui;
    auto counter = std::make_shared<Counter>();
    counter->initGate.Complete(1);
    ui.Render(counter);
    QThread* ranOn = nullptr;
    std::thread worker([&] {
        counter->Dispatch([&] {
            ranOn = QThread::currentThread();
            counter->count = 9;
            counter->StateHasChanged();
        });
    });
    worker.join();
    ui.SettleUntil([&] { return ranOn != nullptr; });
    ui.Settle();
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(ui.Find("#count").Text(), "9");
}

// Work dispatched from a worker thread while the main thread looks for
// events: each failure reaches the error hook, even when the main thread
// runs the work before the dispatch has returned on the worker.
TEST(ComponentLifecycleTest, EveryFailureDispatchedFromAnotherThreadIsReported) {
    TestRenderer ui;
    auto counter = std::make_shared<Counter>();
    counter->initGate.Complete(1);
    ui.Render(counter);
    constexpr int dispatches = 20000;
    std::atomic<int> ran{0};
    std::thread worker([&] {
        for (int i = 0; i < dispatches; ++i) {
            counter->Dispatch([&ran] {
                ++ran;
                throw std::runtime_error("from the worker");
            });
            while (ran.load() <= i) std::this_thread::yield();
        }
    });
    while (ran.load() < dispatches) QCoreApplication::processEvents();
    worker.join();
    ui.Settle();
    EXPECT_EQ(ui.Errors().size(), dispatches);
}

TEST(ComponentLifecycleTest, AwaitedInvokeAsyncReportsTheWorkFailure) {
    TestRenderer ui;
    auto counter = std::make_shared<Counter>();
    counter->initGate.Complete(1);
    ui.Render(counter);
    EXPECT_THROW(wait(counter->InvokeAsync([] { throw std::runtime_error("no"); })), std::runtime_error);
    EXPECT_TRUE(ui.Errors().isEmpty()) << "an awaited failure belongs to the awaiter";
    counter->Dispatch([] { throw std::runtime_error("unobserved"); });
    ui.Settle();
    ASSERT_EQ(ui.Errors().size(), 1);
    EXPECT_THAT(ui.Errors().front().toStdString(), testing::HasSubstr("unobserved"));
}

}  // namespace
}  // namespace quorvel::test
