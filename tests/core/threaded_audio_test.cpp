// Players and recorders on a device thread of their own: they are made,
// called and destroyed there, and one that hangs in a call (as Qt
// Multimedia does opening a device that went away, or on a stalled sound
// server) costs the caller the bound, once: while it hangs, every call fails
// at once, and no thread is added; once it ends, a player opens its audio
// again on the same thread.
#include "core/threaded_audio_player.h"
#include "core/threaded_audio_recorder.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include <pthread.h>
#include <time.h>

namespace quorvel {
namespace {

using namespace std::chrono_literals;

constexpr auto Bound = 500ms;

// Holds the calls that are told to hang until it opens. Shared with the
// stand-ins, as a thread given up may still run after the test.
class Gate {
public:
    void Wait() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }
    void Open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// What the stand-ins saw: on which threads they lived, and what they were asked.
struct Seen {
    std::mutex mutex;
    std::set<QThread*> threads;
    std::vector<std::string> calls;
    void Note(const std::string& call) {
        const std::lock_guard lock(mutex);
        threads.insert(QThread::currentThread());
        calls.push_back(call);
    }
};

class GatedPlayer final : public AudioPlayer {
public:
    // `inPlay`, when set, runs in each Play.
    GatedPlayer(std::shared_ptr<Seen> seen, std::function<void()> inPlay)
        : seen_(std::move(seen)), inPlay_(std::move(inPlay)) {
        seen_->Note("make");
    }
    ~GatedPlayer() override { seen_->Note("destroy"); }
    bool PrepareToPlay() override { return true; }
    bool Play() override {
        seen_->Note("play");
        if (inPlay_) inPlay_();
        playing_ = true;
        return true;
    }
    void Pause() override { playing_ = false; }
    void Stop() override { playing_ = false; }
    bool Playing() const override { return playing_; }
    std::optional<QString> Fault() const override { return std::nullopt; }
    double CurrentTime() const override { return time_; }
    void SetCurrentTime(double seconds) override {
        seen_->Note("seek " + std::to_string(seconds));
        time_ = seconds;
    }
    double Duration() const override { return 5; }

private:
    std::shared_ptr<Seen> seen_;
    std::function<void()> inPlay_;
    bool playing_ = false;
    double time_ = 0;
};

// Players one after another share one thread: none is ever ended.
TEST(ThreadedAudioPlayerTest, LivesOnAThreadOfItsOwnThatTheNextPlayerShares) {
    const auto seen = std::make_shared<Seen>();
    const auto threads = std::make_shared<AudioDeviceThread>(Bound);
    const auto open = [seen] { return AudioPlayerCreation{std::make_unique<GatedPlayer>(seen, nullptr), std::nullopt}; };
    {
        auto created = ThreadedAudioPlayer::Create(open, threads);
        ASSERT_TRUE(created.Player);
        EXPECT_EQ(created.Player->Duration(), 5);
        created.Player->SetCurrentTime(1.5);
        EXPECT_TRUE(created.Player->Play());
        EXPECT_TRUE(created.Player->Playing());
        EXPECT_EQ(created.Player->CurrentTime(), 1.5);
    }
    EXPECT_EQ(seen->calls, (std::vector<std::string>{"make", "seek 1.500000", "play", "destroy"}));
    EXPECT_TRUE(ThreadedAudioPlayer::Create(open, threads).Player->Play());
    ASSERT_EQ(seen->threads.size(), 1u);
    EXPECT_NE(*seen->threads.begin(), QThread::currentThread());
}

// Qt Multimedia 6.4's PulseAudio output returns from a failed write (a
// stream the server killed, as when the headset is unplugged) still holding
// the sound server's lock, libpulse's recursive priority-inheriting mutex.
// Were the thread that holds it to end, the next thread to take it would
// abort the process in glibc; left running, it only keeps others waiting.
TEST(ThreadedAudioPlayerTest, AThreadLeftHoldingTheSoundServersLockOutlivesItsPlayer) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    // Never destroyed: its holder outlives the test.
    static pthread_mutex_t lock;
    pthread_mutex_t* const serverLock = &lock;
    pthread_mutex_init(serverLock, &attributes);
    pthread_mutexattr_destroy(&attributes);

    const auto seen = std::make_shared<Seen>();
    auto created = ThreadedAudioPlayer::Create(
        [seen, serverLock] {
            return AudioPlayerCreation{
                std::make_unique<GatedPlayer>(seen, [serverLock] { pthread_mutex_lock(serverLock); }), std::nullopt};
        },
        std::make_shared<AudioDeviceThread>(Bound));
    ASSERT_TRUE(created.Player->Play());

    // The sound server's own thread waits for the lock while the player goes.
    std::atomic<int> taken = -1;
    std::thread waiter([&] {
        timespec deadline{};
        clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_sec += 1;
        taken = pthread_mutex_timedlock(serverLock, &deadline);
    });
    QThread::msleep(100);
    created.Player.reset();
    ASSERT_EQ(seen->calls.back(), "destroy");
    waiter.join();
    EXPECT_EQ(taken, ETIMEDOUT);
}

TEST(ThreadedAudioPlayerTest, APlayThatHangsCostsTheBoundOnceAndThePlayAfterItOpensTheAudioAgain) {
    const auto seen = std::make_shared<Seen>();
    const auto gate = std::make_shared<Gate>();
    auto opened = std::make_shared<std::atomic<int>>(0);
    auto created = ThreadedAudioPlayer::Create(
        [seen, gate, opened] {
            // The first player hangs when it plays; the one opened again does not.
            const bool first = ++*opened == 1;
            return AudioPlayerCreation{std::make_unique<GatedPlayer>(seen, first ? std::function<void()>([gate] { gate->Wait(); }) : nullptr), std::nullopt};
        },
        std::make_shared<AudioDeviceThread>(Bound));
    auto& player = *created.Player;
    player.SetCurrentTime(2);

    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(player.Play());
    EXPECT_GE(clock.elapsed(), Bound.count());
    EXPECT_LT(clock.elapsed(), Bound.count() * 3);
    EXPECT_EQ(player.Fault(), ThreadedAudioPlayer::NoAnswerText);

    // While the call hangs, every call, a new opening included, fails at once.
    clock.restart();
    EXPECT_FALSE(player.Playing());
    EXPECT_EQ(player.CurrentTime(), 2);
    EXPECT_FALSE(player.Play());
    EXPECT_EQ(player.Fault(), ThreadedAudioPlayer::NoAnswerText);
    EXPECT_LT(clock.elapsed(), Bound.count()) << "a thread that does not answer is not waited for";
    EXPECT_EQ(*opened, 1);

    // Once it ends, the hung player goes and the next Play opens the audio
    // again, where it was, on the same thread.
    gate->Open();
    QThread::msleep(50);
    EXPECT_TRUE(player.Play());
    EXPECT_EQ(*opened, 2);
    EXPECT_TRUE(player.Playing());
    EXPECT_EQ(player.CurrentTime(), 2) << "opened again where it was";
    EXPECT_EQ(player.Fault(), std::nullopt);
    EXPECT_EQ(seen->threads.size(), 1u);
    EXPECT_EQ(std::count(seen->calls.begin(), seen->calls.end(), "destroy"), 1) << "the hung player went";
}

TEST(ThreadedAudioPlayerTest, AnOpeningThatHangsFailsAfterTheBound) {
    const auto seen = std::make_shared<Seen>();
    const auto gate = std::make_shared<Gate>();
    const auto created = ThreadedAudioPlayer::Create(
        [seen, gate] {
            gate->Wait();
            return AudioPlayerCreation{std::make_unique<GatedPlayer>(seen, nullptr), std::nullopt};
        },
        std::make_shared<AudioDeviceThread>(Bound));
    EXPECT_FALSE(created.Player);
    ASSERT_TRUE(created.Error);
    EXPECT_EQ(created.Error->LocalizedDescription, ThreadedAudioPlayer::NoAnswerText);
    gate->Open();
}

class GatedRecorder final : public AudioRecorder {
public:
    explicit GatedRecorder(std::shared_ptr<Gate> hangInRecord) : hangInRecord_(std::move(hangInRecord)) {}
    bool PrepareToRecord() override { return true; }
    bool Record() override {
        hangInRecord_->Wait();
        return true;
    }
    bool Recording() const override { return false; }
    void Stop() override {}
    std::optional<QString> Fault() const override { return std::nullopt; }

private:
    std::shared_ptr<Gate> hangInRecord_;
};

TEST(ThreadedAudioRecorderTest, ARecordThatHangsCostsTheBoundOnceAndTheNextRecorderUsesTheSameThread) {
    const auto gate = std::make_shared<Gate>();
    const auto thread = std::make_shared<AudioDeviceThread>(Bound);
    const auto make = [gate] { return AudioRecorderCreation{std::make_unique<GatedRecorder>(gate), std::nullopt}; };
    auto created = ThreadedAudioRecorder::CreateWith(make, thread);
    auto& recorder = *created.Recorder;
    EXPECT_TRUE(recorder.PrepareToRecord());
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(recorder.Record());
    EXPECT_GE(clock.elapsed(), Bound.count());

    clock.restart();
    EXPECT_FALSE(recorder.Recording());
    recorder.Stop();
    EXPECT_EQ(recorder.Fault(), ThreadedAudioRecorder::NoAnswerText);
    const auto whileHung = ThreadedAudioRecorder::CreateWith(make, thread);
    EXPECT_FALSE(whileHung.Recorder);
    ASSERT_TRUE(whileHung.Error);
    EXPECT_EQ(whileHung.Error->LocalizedDescription, ThreadedAudioRecorder::NoAnswerText);
    EXPECT_LT(clock.elapsed(), Bound.count()) << "a thread that does not answer is not waited for";

    gate->Open();
    QThread::msleep(50);
    EXPECT_TRUE(ThreadedAudioRecorder::CreateWith(make, thread).Recorder->PrepareToRecord());
    EXPECT_FALSE(recorder.Recording()) << "a recorder let go stays so";
}

}  // namespace
}  // namespace quorvel
