// How soon playback starts and how true its position is. On a PulseAudio
// null sink of its own, whose monitor is recorded: the time from Play, and
// from a segment's time button (a seek, then Play when paused, as the
// workspace does it), to the first sound at the monitor and to the first
// moved position; beside `paplay` of the same file, timed from its start to
// its first sound the same way. While playing, the position is compared
// with the audio that reached the monitor so far. The sides alternate which
// goes first. As in the application, the main thread is not idle: every
// 200 ms, as the workspace's position tick renders the page, it is kept busy
// for a while. Needs a reachable daemon (source scripts/pulse-env first).
//
// Then, with the main thread left alone, the player idles paused: from 30 s
// after the pause on, the CPU time of the process's threads other than the
// main one (which here reads the monitor) is taken over 20 s, and then Play
// is timed against paplay as before, a few rounds in turn.
//
//   quorvel_playback_bench [--runs N] [--busy-ms M] [--idle-rounds R]
//     N cycles (default 20); M ms of work on the main thread per tick (default 50);
//     R idle rounds (default 3)
#include "bench/support/bench_main.h"
#include "bench/support/paired_runs.h"
#include "core/qt_audio_playback_service.h"
#include "core/threaded_audio_player.h"
#include "platform/audio/audio_session.h"
#include "support/event_loop.h"
#include "support/null_sink_monitor.h"
#include "support/wav_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include <unistd.h>

namespace quorvel::bench {
namespace {

using namespace std::chrono_literals;
using test::NullSinkMonitor;

constexpr int ToneSeconds = 10;
// How long each start plays while its position is compared with the audio.
constexpr qint64 ComparedMs = 800;
// How long the player idles paused before its CPU time is taken, and for how long it is taken.
constexpr qint64 IdleBeforeMs = 30'000;
constexpr qint64 IdleMeasuredMs = 20'000;

// What the process's threads other than the main one have used: CPU
// seconds (the scheduler's own count, in nanoseconds) and wake-ups.
struct OtherThreads {
    double cpuSeconds = 0;
    double wakeups = 0;

    static OtherThreads Now() {
        const QString self = QString::number(::getpid());
        OtherThreads used;
        for (const QString& task :
             QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (task == self) continue;
            QFile schedstat(QStringLiteral("/proc/self/task/%1/schedstat").arg(task));
            if (!schedstat.open(QIODevice::ReadOnly)) continue;
            // On the CPU (ns), waiting to run (ns), times run.
            const QList<QByteArray> fields = schedstat.readAll().trimmed().split(' ');
            used.cpuSeconds += fields.value(0).toDouble() / 1e9;
            used.wakeups += fields.value(2).toDouble();
        }
        return used;
    }
};

class PlaybackBench {
public:
    PlaybackBench() {
        test::WavFixture().Samples(test::ToneSamples(ToneSeconds)).WriteTo(path_);
        test::wait(player_.LoadAsync(path_));
    }
    ~PlaybackBench() { test::wait(player_.UnloadAsync()); }

    // Play from where it was paused, then a segment: ms to sound and to a
    // moved position of each, and the largest gap between position and
    // audio over both, in ms.
    Figures Ours() {
        const Start play = TimeStart([&] { test::wait(player_.PlayAsync()); });
        Pause();
        const TimeSpan segment = TimeSpan::FromMilliseconds(++segments_ % 8 * 1000);
        const Start fromSegment = TimeStart([&] {
            test::wait(player_.SeekAsync(segment));
            if (!player_.IsPlaying()) test::wait(player_.PlayAsync());
        });
        Pause();
        return {play.soundMs, play.movedMs, fromSegment.soundMs, fromSegment.movedMs,
                std::max(play.worstGapMs, fromSegment.worstGapMs)};
    }

    // Idles paused, then takes the CPU time of the other threads; then
    // Play as in Ours: CPU % of a core, ms to sound, wake-ups a second.
    Figures AfterIdle() {
        SpinFor(IdleBeforeMs);
        const OtherThreads before = OtherThreads::Now();
        SpinFor(IdleMeasuredMs);
        const OtherThreads after = OtherThreads::Now();
        const double cpuPercent = (after.cpuSeconds - before.cpuSeconds) * 100'000 / IdleMeasuredMs;
        const double wakeupsPerSecond = (after.wakeups - before.wakeups) * 1000 / IdleMeasuredMs;
        const Start play = TimeStart([&] { test::wait(player_.PlayAsync()); });
        Pause();
        return {cpuPercent, play.soundMs, wakeupsPerSecond};
    }

    Figures Paplay() {
        const qint64 mark = monitor_.Frames();
        const qint64 started = monitor_.Now();
        QProcess paplay;
        paplay.start(QStringLiteral("paplay"), {QStringLiteral("-d"), monitor_.SinkName(), path_});
        test::spinUntil([&] { return monitor_.FirstSound(mark).has_value(); }, 10s);
        const double soundMs = static_cast<double>(monitor_.ArrivalOf(*monitor_.FirstSound(mark)) - started);
        paplay.kill();
        paplay.waitForFinished();
        WaitForSilence();
        return {soundMs};
    }

private:
    struct Start {
        double soundMs = 0;
        double movedMs = 0;
        double worstGapMs = 0;
    };

    Start TimeStart(const std::function<void()>& step) {
        const qint64 mark = monitor_.Frames();
        const qint64 started = monitor_.Now();
        step();
        const TimeSpan from = player_.Position();
        const double startSeconds = from.TotalSeconds();
        std::optional<qint64> movedAt;
        test::spinUntil(
            [&] {
                if (!movedAt && player_.Position() > from) movedAt = monitor_.Now();
                return movedAt && monitor_.FirstSound(mark);
            },
            10s);
        const qint64 firstSound = *monitor_.FirstSound(mark);
        Start start{static_cast<double>(monitor_.ArrivalOf(firstSound) - started),
                    static_cast<double>(*movedAt - started), 0};
        // The audio heard so far began at the start position.
        const qint64 compareUntil = monitor_.Now() + ComparedMs;
        test::spinUntil(
            [&] {
                const double heard = startSeconds + static_cast<double>(monitor_.Frames() - firstSound) /
                                                        NullSinkMonitor::SampleRate;
                const double gap = std::abs(player_.Position().TotalSeconds() - heard) * 1000;
                start.worstGapMs = std::max(start.worstGapMs, gap);
                return monitor_.Now() >= compareUntil;
            },
            10s);
        return start;
    }

    void Pause() {
        test::wait(player_.PauseAsync());
        WaitForSilence();
    }

    static void SpinFor(qint64 ms) {
        QElapsedTimer clock;
        clock.start();
        test::spinUntil([&] { return clock.elapsed() >= ms; }, std::chrono::milliseconds(ms + 10'000));
    }

    void WaitForSilence() { test::spinUntil([&] { return monitor_.SilentFor(150ms); }, 10s); }

    NullSinkMonitor monitor_;
    QTemporaryDir folder_;
    QString path_ = folder_.filePath("tone.wav");
    QtAudioPlaybackService player_{platform::AudioSession::SharedInstance(),
                                   ThreadedAudioPlayer::FactoryOn(monitor_.Device())};
    int segments_ = 0;
};

void Print(const char* what, const Spread& spread) {
    std::printf("  %-44s %s ms\n", what, spread.Labelled(0).c_str());
}

// Keeps the main thread busy for `busy` of every 200 ms while it lives.
class TickLoad {
public:
    explicit TickLoad(std::chrono::milliseconds busy) {
        QObject::connect(&timer_, &QTimer::timeout, [busy] {
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < busy.count()) {
            }
        });
        timer_.start(200);
    }

private:
    QTimer timer_;
};

int Measure(const Options& options) {
    const int runs = static_cast<int>(options.at("--runs"));
    std::optional<TickLoad> load(std::in_place, std::chrono::milliseconds(options.at("--busy-ms")));
    PlaybackBench bench;
    const PairedResult result = RunPaired(runs, [&] { return bench.Ours(); }, [&] { return bench.Paplay(); });
    load.reset();
    const int idleRounds = static_cast<int>(options.at("--idle-rounds"));
    const PairedResult idle =
        RunPaired(idleRounds, [&] { return bench.AfterIdle(); }, [&] { return bench.Paplay(); });
    std::vector<double> idlePlayOver;
    for (size_t i = 0; i < idle.ours.size(); ++i) idlePlayOver.push_back(idle.ours[i][1] - idle.theirs[i][0]);
    std::vector<double> playOver;
    std::vector<double> segmentOver;
    for (size_t i = 0; i < result.ours.size(); ++i) {
        playOver.push_back(result.ours[i][0] - result.theirs[i][0]);
        segmentOver.push_back(result.ours[i][2] - result.theirs[i][0]);
    }
    std::printf("%d cycles, %lld ms busy per 200 ms; times from the step to the first sound at the monitor or the first moved position\n",
                runs, options.at("--busy-ms"));
    Print("paplay: to sound", result.Theirs(0));
    Print("Play: to sound", result.Ours(0));
    Print("Play: to a moved position", result.Ours(1));
    Print("segment button: to sound", result.Ours(2));
    Print("segment button: to a moved position", result.Ours(3));
    Print("Play: sound later than paplay, pair by pair", Spread::Of(playOver));
    Print("segment button: sound later than paplay", Spread::Of(segmentOver));
    Print("position against the audio heard, worst gap", result.Ours(4));
    const bool met = Spread::Of(playOver).median <= 50 && Spread::Of(segmentOver).median <= 50 &&
                     result.Ours(4).median <= 250;
    std::printf("goal (sound at most paplay + 50 ms, position within 250 ms, at the median): %s\n",
                met ? "met" : "missed");
    std::printf("%d idle rounds, paused %lld s, then measured for %lld s; the main thread left alone\n", idleRounds,
                IdleBeforeMs / 1000, IdleMeasuredMs / 1000);
    std::printf("  %-44s %s %% of a core\n", "idle CPU, threads other than the main one", idle.Ours(0).Labelled(4).c_str());
    std::printf("  %-44s %s a second\n", "their wake-ups", idle.Ours(2).Labelled(2).c_str());
    Print("paplay: to sound", idle.Theirs(0));
    Print("Play after the idle: to sound", idle.Ours(1));
    Print("Play after the idle: later than paplay", Spread::Of(idlePlayOver));
    const bool idleMet = idle.Ours(0).max <= 0.1 && Spread::Of(idlePlayOver).median <= 50;
    std::printf("goal (idle CPU at most 0.1 %% in every round, Play at most paplay + 50 ms at the median): %s\n",
                idleMet ? "met" : "missed");
    return 0;
}

}  // namespace
}  // namespace quorvel::bench

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return quorvel::bench::RunBenchmark(argc, argv, {{"--runs", 20}, {"--busy-ms", 50}, {"--idle-rounds", 3}}, &quorvel::bench::Measure);
}
