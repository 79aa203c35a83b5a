// The workspace's segment editor with a 3-hour transcript of 3,000 segments
// in the real web view (offscreen), on the component tests' faked services
// and a player whose audio is the clock:
//   - a playback tick of the page's 200 ms position loop: from the loop's
//     read of the player to the patch handed to the web view (C++), until
//     the web view has applied it (a script call sent after the patch
//     answers), and until the next frame is drawn; at 200 ms of audio per
//     tick, and at a segment per tick (the highlight moves every time);
//   - key to echo in a segment's text box: from a key press delivered to the
//     web view's input widget until the text box's value holds the typed
//     character (a script call waiting for its input event answers), with
//     the audio paused and playing, and the part of it the page spends from
//     its keydown event to its input event (the editing, with the layout it
//     needs). The text box hands its value to the page's state only when it
//     commits it (its change event), not per key.
//
//   bench_ui_editor_web [--runs N]   N rounds (default 5); each round times
//                                    25 ticks of each kind and 60 keys of each
#include "bench/support/paired_runs.h"
#include "bench/support/web_view_main.h"
#include "bench/support/web_view_timing.h"
#include "bench/transcript_fixture.h"
#include "bench/ui/clock_playback.h"
#include "bench/ui/editor_fixture.h"
#include "platform/ui/ui_event.h"
#include "platform/ui/web_view_host.h"
#include "support/ui/memory_file.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QKeyEvent>
#include <QTimer>

#include <cstdio>
#include <random>
#include <stdexcept>

namespace quorvel {
namespace {

using bench::Await;
using bench::Clock;
using bench::SpinUntil;
using components::pages::Transcribe;

constexpr int TypedRow = 1500;
constexpr int TicksPerRound = 25;
constexpr int KeysPerRound = 60;
// Between keys, as someone types: 50 to 150 ms, at random against the ticks.
constexpr int FastestKeyMs = 50, SlowestKeyMs = 150;
// Audio per second of the clock when every tick moves to the next segment.
constexpr double SegmentPerTickRate =
    static_cast<double>(bench::EditorDuration.Ticks()) / bench::EditorSegments / TimeSpan::TicksPerSecond / 0.2;

void PressKey(QWidget& view, QChar letter) {
    auto* target = view.focusProxy() ? view.focusProxy() : &view;
    const auto key = static_cast<Qt::Key>(Qt::Key_A + (letter.unicode() - u'a'));
    for (auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, Qt::NoModifier, QString(letter));
        QCoreApplication::sendEvent(target, &event);
    }
}

QCoro::Task<> NoteAnswer(QCoro::Task<QJsonValue> call, Clock::time_point& answered, QJsonValue& answer) {
    answer = co_await std::move(call);
    answered = Clock::now();
}

QCoro::Task<> NoteFocus(platform::IJSRuntime& js, QString& rowId) {
    rowId = (co_await js.InvokeAsync(QStringLiteral("pageProbes.focusedRow"), {})).toString();
}

void Pause(int milliseconds) {
    bool due = false;
    QTimer::singleShot(milliseconds, [&] { due = true; });
    SpinUntil([&] { return due; });
}

struct Samples {
    std::vector<double> values;

    void Print(const char* what) const {
        std::printf("  %-9s median %6.2f  p95 %6.2f  max %6.2f\n", what, bench::Spread::Of(values).median,
                    bench::Percentile(values, 0.95), bench::Spread::Of(values).max);
    }
};

struct TickFigures {
    Samples cpp, applied, drawn;
    qint64 largestPatch = 0;

    void Print(const char* what) const {
        std::printf("playback tick, %s (%zu ticks; patch up to %lld bytes), ms:\n", what, cpp.values.size(),
                    static_cast<long long>(largestPatch));
        cpp.Print("C++");
        applied.Print("applied");
        drawn.Print("drawn");
    }
};

struct Typing {
    Samples echo;
    // Of which in the page, from the keydown event to the input event.
    Samples inPage;
    // The script call before each key: to the page and back, no work in it.
    Samples roundTrip;
};

class EditorInWebView {
public:
    EditorInWebView() : player_(std::make_shared<bench::ClockPlayback>(bench::EditorDuration)), clock_(view_, Frame) {
        bench::ScriptEditorTranscript(fakes_);
        fakes_.Register(services_);
        services_.AddSingleton<IAudioPlaybackService>(player_);
        provider_ = services_.BuildServiceProvider();
        bench::InjectPageProbes(view_);
        page_ = std::make_shared<Transcribe>(platform::PageServices{*provider_, view_.Navigation(), view_.Js()});
        view_.Start(page_);
        view_.resize(1280, 800);
        view_.show();
        SpinUntil([&] { return view_.ComponentRenderer().Tree().Nodes.size() > 1; });

        platform::UiEvent change;
        change.Type = QStringLiteral("change");
        change.Files.push_back(test::MakeMemoryFile(QStringLiteral("talk.mp3"), "audio").File);
        Await(page_->OnInputFileChange(change));
        if (!page_->HasTranscription() || !player_->IsLoaded()) throw std::runtime_error("no transcript to edit");
        page_->ToggleTranscriptEditor();
        Show();
        rowStart_ = bench::MakeTranscript(bench::EditorSegments, bench::EditorDuration)->Segments()[TypedRow].Start();
    }

    void TimeTicks(double rate, TickFigures& figures) {
        player_->rate = rate;
        Play();
        bool ticked = false;
        player_->onPositionRead = [&] {
            clock_.Start(Clock::now());
            ticked = true;
        };
        for (int tick = 0; tick < TicksPerRound; ++tick) {
            ticked = false;
            SpinUntil([&] { return ticked && clock_.Settled(); });
            figures.cpp.values.push_back(clock_.CppMs());
            figures.applied.values.push_back(clock_.AppliedMs());
            figures.drawn.values.push_back(clock_.DrawnMs());
            figures.largestPatch = std::max(figures.largestPatch, clock_.LargestPatchBytes());
        }
        player_->onPositionRead = nullptr;
        Stop();
    }

    void TimeKeys(bool playing, Typing& typing) {
        player_->rate = 1;
        if (playing) Play();
        const QString row = QStringLiteral("segment-row-%1").arg(TypedRow);
        Await(view_.Js().InvokeVoidAsync(QStringLiteral("QuorvelBridge.focusFirst"), {QStringLiteral("#%1 textarea").arg(row)}));
        if (!view_.focusProxy()) throw std::runtime_error("the web view has no input widget");
        view_.focusProxy()->setFocus();
        QString focused;
        Await(NoteFocus(view_.Js(), focused));
        if (focused != row) throw std::runtime_error("the text box of row " + row.toStdString() + " does not have the focus");
        std::uniform_int_distribution<int> gap(FastestKeyMs, SlowestKeyMs);
        for (int key = 0; key < KeysPerRound; ++key) {
            const QChar letter(u'a' + key % 26);
            Clock::time_point echoed;
            QJsonValue inPage;
            auto echo = NoteAnswer(view_.Js().InvokeAsync(QStringLiteral("pageProbes.nextInput"), {QString(letter)}),
                                   echoed, inPage);
            // Answered after the call above: the page listens for the key.
            const auto called = Clock::now();
            Await(view_.Js().InvokeVoidAsync(QStringLiteral("pageProbes.now"), {}));
            const auto pressed = Clock::now();
            typing.roundTrip.values.push_back(bench::Milliseconds(pressed - called));
            PressKey(view_, letter);
            Await(std::move(echo), std::chrono::seconds(10));
            typing.echo.values.push_back(bench::Milliseconds(echoed - pressed));
            if (!inPage.isDouble()) throw std::runtime_error("the key reached the text box without a keydown event");
            typing.inPage.values.push_back(inPage.toDouble());
            Pause(gap(random_));
        }
        if (playing) Stop();
    }

private:
    static inline const QString Frame = QStringLiteral("pageProbes.nextFrame");

    // Renders the page, as the renderer does after a handler, and waits
    // until the web view has applied it.
    void Show() {
        clock_.Start(Clock::now());
        page_->StateHasChanged();
        SpinUntil([&] { return clock_.Settled(); });
    }

    void Play() {
        Await(page_->PlayFromSegmentAsync(rowStart_));
        Show();
    }

    void Stop() {
        Await(page_->ToggleAudioPlaybackAsync());
        Show();
    }

    test::WorkspaceFakes fakes_;
    platform::ServiceCollection services_;
    std::shared_ptr<platform::ServiceProvider> provider_;
    std::shared_ptr<bench::ClockPlayback> player_;
    platform::WebViewHost view_;
    bench::RenderClock clock_;
    std::shared_ptr<Transcribe> page_;
    TimeSpan rowStart_;
    std::mt19937 random_{7};
};

int Measure(int rounds) {
    EditorInWebView editor;
    std::printf("the segment editor with %d segments over 3 hours, real web view (offscreen), %d rounds\n",
                bench::EditorSegments, rounds);
    std::fflush(stdout);
    TickFigures audioTicks, segmentTicks;
    Typing paused, playing;
    for (int round = 0; round < rounds; ++round) {
        editor.TimeTicks(1, audioTicks);
        editor.TimeTicks(SegmentPerTickRate, segmentTicks);
        // Which typing goes first alternates, so neither gets the warmer round.
        editor.TimeKeys(round % 2 == 1, round % 2 == 1 ? playing : paused);
        editor.TimeKeys(round % 2 == 0, round % 2 == 0 ? playing : paused);
    }
    audioTicks.Print("200 ms of audio");
    segmentTicks.Print("next segment");
    std::printf("key to echo in a segment's text box (%zu keys each), ms:\n", paused.echo.values.size());
    paused.echo.Print("paused");
    playing.echo.Print("playing");
    std::printf("  of which in the page, from its keydown event to its input event:\n");
    paused.inPage.Print("paused");
    playing.inPage.Print("playing");
    std::printf("  playing/paused: median %.2f, p95 %.2f\n",
                bench::Spread::Of(playing.echo.values).median / bench::Spread::Of(paused.echo.values).median,
                bench::Percentile(playing.echo.values, 0.95) / bench::Percentile(paused.echo.values, 0.95));
    std::printf("a script call's round trip before each key, for scale, ms:\n");
    paused.roundTrip.Print("paused");
    playing.roundTrip.Print("playing");
    std::printf("goal: a tick applied in the web view under 16 ms; typing as fast while the audio plays\n");
    return 0;
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
    return quorvel::bench::RunWebViewBenchmark(argc, argv, 5, quorvel::Measure);
}
