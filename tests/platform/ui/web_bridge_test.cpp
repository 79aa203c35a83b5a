// The bridge's protocol with the page script, driven through its slots and
// signals as the page would.
#include "platform/ui/browser_file.h"
#include "platform/ui/component.h"
#include "platform/ui/html_builder.h"
#include "platform/ui/native_file_registry.h"
#include "platform/ui/navigation_manager.h"
#include "platform/ui/renderer.h"
#include "platform/ui/web_bridge.h"
#include "support/event_loop.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gmock/gmock.h>

namespace quorvel::platform {
namespace {

// A single input that records the events it receives, both kinds in one list, so tests can check
// their order and data.
class Probe : public Component {
public:
    void Render(HtmlBuilder& html) override {
        html.Open("input").Attr("id", "probe").Value(value).OnChange([this](const UiEvent& e) { events.push_back(e); });
        html.OnKeyDown([this](const UiEvent& e) { events.push_back(e); }).Close();
    }
    QString value;
    std::vector<UiEvent> events;
};

class WebBridgeTest : public testing::Test {
protected:
    // The sink and root are set before the page reports ready, and waiting for the first patch
    // means each test starts with a rendered tree. The spies are members, built before this runs,
    // so that first patch is already counted in them.
    void SetUp() override {
        renderer.SetSink(&bridge);
        renderer.SetRoot(probe);
        bridge.ready(navigation.BaseUri());
        test::spinUntil([&] { return patches.size() > 0; });
    }

    // The input is the probe's first node. Valid only after the first render, which SetUp waits
    // for.
    std::uint32_t ProbeId() const { return renderer.Tree().Ids[0]; }

    Renderer renderer;
    NavigationManager navigation;
    NativeFileRegistry natives;
    // Declared after the three objects it is given and before the spies that watch it, so
    // destruction in reverse order removes the spies first and the bridge before what it refers
    // to.
    WebBridge bridge{renderer, navigation, natives};
    QSignalSpy patches{&bridge, &WebBridge::patch};
    QSignalSpy calls{&bridge, &WebBridge::call};
    QSignalSpy reads{&bridge, &WebBridge::readFile};
    std::shared_ptr<Probe> probe = std::make_shared<Probe>();
};

// The call signal carries an id, the function's name and its arguments as JSON text. It has been
// emitted by the time InvokeAsync returns, so no event loop is needed before reading it.
// Completion uses the same id to find the waiting call.
TEST_F(WebBridgeTest, ScriptCallsCarryJsonArgumentsAndReturnResultsOrErrors) {
    auto ok = bridge.InvokeAsync("app.fn", QJsonArray{"a\"b", 3});
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0][1].toString(), "app.fn");
    EXPECT_EQ(calls[0][2].toString(), R"(["a\"b",3])");
    bridge.callCompleted(calls[0][0].toDouble(), true, R"({"x":1})");
    EXPECT_EQ(test::wait(std::move(ok)).toObject().value("x").toInt(), 1);

    auto failing = bridge.InvokeAsync("app.fn", {});
    bridge.callCompleted(calls[1][0].toDouble(), false, "TypeError: nope");
    try {
        test::wait(std::move(failing));
        // Without this, a call that wrongly succeeded would skip the catch block and the test
        // would pass.
        ADD_FAILURE() << "the script error must reach the caller";
    } catch (const JsException& e) {
        EXPECT_STREQ(e.what(), "TypeError: nope");
    }
}

TEST_F(WebBridgeTest, AReloadFailsCallsThatWereWaiting) {
    auto waiting = bridge.InvokeAsync("app.fn", {});
    // A second ready means the page has started afresh. The old script can no longer answer, so
    // the waiting call must end with an exception instead of hanging.
    bridge.ready(navigation.BaseUri());
    EXPECT_THROW(test::wait(std::move(waiting)), JsException);
}

// Closing the window closes the view under steps still waiting on the page:
// what they waited for has gone with the application, which is no error.
// A script that fails while the page stands still is one.
TEST(WebBridgeClosingTest, StepsWaitingWhenTheViewClosesEndWithoutAnError) {
    // Calls the script after every render, so each applied patch leaves one step waiting on the
    // page until the test answers it.
    class Wiring : public Component {
    public:
        explicit Wiring(IJSRuntime& js) : js_(js) {}
        void Render(HtmlBuilder& html) override { html.Open("div").Close(); }
        QCoro::Task<> OnAfterRenderAsync(bool) override { co_await js_.InvokeVoidAsync("app.wire", {}); }

    private:
        IJSRuntime& js_;
    };
    Renderer renderer;
    std::vector<std::string> reported;
    renderer.SetErrorHook([&](const QString& where, std::exception_ptr) { reported.push_back(where.toStdString()); });
    NavigationManager navigation;
    NativeFileRegistry natives;
    auto bridge = std::make_unique<WebBridge>(renderer, navigation, natives);
    QSignalSpy patches{bridge.get(), &WebBridge::patch};
    QSignalSpy calls{bridge.get(), &WebBridge::call};
    renderer.SetSink(bridge.get());
    renderer.SetRoot(std::make_shared<Wiring>(*bridge));
    bridge->ready(navigation.BaseUri());
    test::spinUntil([&] { return patches.size() > 0; });

    // After-render steps start once the page confirms the patch by its id, which is why the call
    // appears only now.
    bridge->patchApplied(patches.back()[0].toDouble());
    ASSERT_EQ(calls.size(), 1);
    // The page is still there, so this failure is a real one and must reach the error hook.
    bridge->callCompleted(calls.back()[0].toDouble(), false, "TypeError: nope");
    test::spinUntil([&] { return !reported.empty(); });
    EXPECT_THAT(reported, testing::ElementsAre("an after-render step"));

    // A second render leaves a new step waiting; this one is deliberately not answered before the
    // bridge goes away.
    renderer.ScheduleRender();
    test::spinUntil([&] { return patches.size() > 1; });
    bridge->patchApplied(patches.back()[0].toDouble());
    ASSERT_EQ(calls.size(), 2);
    // A message handler is a plain function pointer, so the lambda cannot capture a local and
    // needs static storage. It is cleared because statics survive a repeated run in the same
    // process.
    static std::vector<std::string> printed;
    printed.clear();
    const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
        printed.push_back(message.toStdString());
    });
    // Detached first, so the renderer does not keep a pointer to a destroyed bridge. The message
    // handler is already in place, so anything printed while closing is caught.
    renderer.SetSink(nullptr);
    bridge.reset();
    // Lets queued work from the ended steps run while messages are still being collected.
    QCoreApplication::processEvents();
    qInstallMessageHandler(previous);
    // Still just the entry from the earlier script failure; the step cut off by closing has added
    // none.
    EXPECT_THAT(reported, testing::ElementsAre("an after-render step"));
    EXPECT_THAT(printed, testing::IsEmpty()) << "a normal quit writes nothing to standard error";
}

TEST_F(WebBridgeTest, AFailedPatchIsFollowedByAResyncAndAFullRender) {
    QSignalSpy resyncs{&bridge, &WebBridge::resync};
    // SetUp has already produced a patch, so the wait below looks for growth and not for a first
    // patch.
    const auto sent = patches.size();
    bridge.patchFailed(patches.back()[0].toDouble(), "TypeError: target is undefined");
    EXPECT_EQ(resyncs.size(), 1);
    test::spinUntil([&] { return patches.size() > sent; });
    // Inserted into the empty host (node 0), as when the page first connected.
    EXPECT_THAT(patches.back()[1].toString().toStdString(), testing::StartsWith(R"([["n",0,)"));
    EXPECT_THAT(patches.back()[1].toString().toStdString(), testing::HasSubstr("probe"));
}

TEST_F(WebBridgeTest, EventsArriveWithTheirData) {
    bridge.dispatchEvent(QStringLiteral(R"({"id":%1,"type":"change","value":"typed"})").arg(ProbeId()));
    bridge.dispatchEvent(QStringLiteral(R"({"id":%1,"type":"keydown","key":"Escape"})").arg(ProbeId()));
    // No node has this id, so the event must be dropped and the probe sees only the two before it.
    bridge.dispatchEvent(R"({"id":99999,"type":"change","value":"stale"})");
    test::spinUntil([&] { return probe->events.size() == 2; });
    EXPECT_EQ(probe->events[0].Value, "typed");
    EXPECT_EQ(probe->events[1].Key, "Escape");
}

TEST_F(WebBridgeTest, FileEventsGiveStreamsThatReadThroughThePageAndKnownNativePaths) {
    QTemporaryDir dir;
    const auto path = dir.filePath("voice.wav");
    QFile native(path);
    ASSERT_TRUE(native.open(QIODevice::WriteOnly));
    // Five bytes, to agree with the size of 5 the page reports for the file below.
    native.write("12345");
    native.close();
    // Offered before the event arrives, so the bridge can match the page's file to this path. The
    // second file has the same size and type but was not offered, which shows that those alone do
    // not earn a path.
    natives.Offer({path});

    bridge.dispatchEvent(QStringLiteral(R"({"id":%1,"type":"change","fileSet":7,)"
                                        R"("files":[{"name":"voice.wav","size":5,"type":"audio/wav"},)"
                                        R"({"name":"other.wav","size":5,"type":"audio/wav"}]})")
                             .arg(ProbeId()));
    test::spinUntil([&] { return probe->events.size() == 1; });
    const auto& files = probe->events[0].Files;
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0]->NativePath(), path);
    EXPECT_EQ(files[1]->NativePath(), std::nullopt) << "only a file the user picked or dropped has a path";

    auto stream = files[0]->OpenReadStream(100);
    auto chunk = stream->ReadAsync(100);
    // The read goes out at once as a request to the page. Its arguments start with the request's
    // id, then the file set 7 from the event and the file's index 0 in it.
    ASSERT_EQ(reads.size(), 1);
    EXPECT_EQ(reads[0][1].toDouble(), 7);
    EXPECT_EQ(reads[0][2].toInt(), 0);
    EXPECT_EQ(reads[0][3].toDouble(), 0);
    // Chunks arrive as base64 and are matched by request id. An empty last argument means success;
    // any text there, as in the second read, becomes an exception for the reader.
    bridge.fileChunk(reads[0][0].toDouble(), QByteArray("12345").toBase64(), {});
    EXPECT_EQ(test::wait(std::move(chunk)), "12345");

    auto failed = files[1]->OpenReadStream(100)->ReadAsync(10);
    bridge.fileChunk(reads[1][0].toDouble(), {}, "The file is no longer available.");
    EXPECT_THROW(test::wait(std::move(failed)), std::runtime_error);
}

TEST_F(WebBridgeTest, NavigateToAsksThePageForAHistoryEntry) {
    QSignalSpy history(&bridge, &WebBridge::pushHistory);
    navigation.NavigateTo("/about");
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0][0].toString(), "quorvel://app/about");
    // A location reported by the page updates the manager without pushing an entry; otherwise
    // going back would add to the history it is moving through.
    bridge.locationChanged("quorvel://app/");
    EXPECT_EQ(history.size(), 1) << "back and forward are the page's own history";
    EXPECT_EQ(navigation.Uri(), "quorvel://app/");
}

}  // namespace
}  // namespace quorvel::platform
