#pragma once
// A thread of its own for audio device objects. Qt Multimedia's PulseAudio
// outputs and inputs wait inside their calls for the sound server without a
// bound: opening a stream on a device that went away after it was checked,
// or while the server dies, waits for ever. So those objects live and are
// called here, and the caller waits for each step at most the bound. A
// thread that lets a step run past it is given up for good: it is left to
// itself (the process ends without joining it), and so is what lives on it.
// No thread is ever ended before the process ends: Qt Multimedia 6.4's
// PulseAudio output returns from a failed write (a stream the server killed,
// as when a headset is unplugged) still holding the sound server's lock, and
// when a thread ends holding it, the next thread to take it aborts the
// process. Created, called and destroyed on one thread (the main thread).
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class QThread;

namespace quorvel {

class AudioDeviceThread {
public:
    // Far above what a step takes while the server answers (milliseconds),
    // short enough that a user sees a notice at once.
    static constexpr std::chrono::milliseconds AnswerBound{750};

    explicit AudioDeviceThread(std::chrono::milliseconds bound = AnswerBound);
    // Leaves the thread running, idle once what was handed to it is done.
    ~AudioDeviceThread() = default;
    AudioDeviceThread(const AudioDeviceThread&) = delete;
    AudioDeviceThread& operator=(const AudioDeviceThread&) = delete;

    // Runs `step` on the thread and waits for it. False when the thread has
    // been given up, now or before: `step` may then run later, or never.
    // An exception of `step` is raised here.
    bool Run(std::function<void()> step);
    // Runs `call` on the thread and gives its result; none when the thread
    // has been given up.
    template <typename F>
    auto Ask(F call) -> std::optional<std::invoke_result_t<F&>>;
    // Hands `object` to the thread, to be destroyed there: at once, or,
    // when the thread has been given up, whenever it gets to it.
    template <typename T>
    void Dispose(std::shared_ptr<T> object);

    bool GivenUp() const { return givenUp_; }

private:
    void Post(std::function<void()> step);

    std::chrono::milliseconds bound_;
    QThread* thread_;
    // Lives on the thread: steps are queued to it.
    QObject* context_;
    bool givenUp_ = false;
};

// The device thread that the players (or recorders) of one owner share, one
// after another: the one in use, or a new one once that has been given up.
// Threads are never ended, so sharing keeps them to one per owner and one
// per give-up.
class AudioDeviceThreads {
public:
    explicit AudioDeviceThreads(std::chrono::milliseconds bound = AudioDeviceThread::AnswerBound)
        : bound_(bound) {}

    std::shared_ptr<AudioDeviceThread> Current() {
        if (!current_ || current_->GivenUp()) current_ = std::make_shared<AudioDeviceThread>(bound_);
        return current_;
    }

private:
    std::chrono::milliseconds bound_;
    std::shared_ptr<AudioDeviceThread> current_;
};

template <typename F>
auto AudioDeviceThread::Ask(F call) -> std::optional<std::invoke_result_t<F&>> {
    // Shared: a step that runs past the bound still writes it.
    auto result = std::make_shared<std::optional<std::invoke_result_t<F&>>>();
    if (!Run([call = std::move(call), result]() mutable { result->emplace(call()); })) return std::nullopt;
    return std::move(*result);
}

template <typename T>
void AudioDeviceThread::Dispose(std::shared_ptr<T> object) {
    if (!object) return;
    auto step = [object = std::move(object)]() mutable { object.reset(); };
    if (givenUp_) {
        Post(std::move(step));
        return;
    }
    // Past the bound the step stays queued, and the thread is given up.
    Run(std::move(step));
}

}  // namespace quorvel
