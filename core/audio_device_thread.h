#pragma once
// A thread of its own for audio device objects. Qt Multimedia's PulseAudio
// outputs and inputs wait inside their calls for the sound server without a
// bound: opening a stream on a device that went away after it was checked,
// or while the server hangs or dies, waits for as long as that lasts. So
// those objects live and are called here, and the caller waits for each step
// at most the bound. A step that runs past it goes on by itself; until it
// ends, the thread takes no other step and every call fails at once, so a
// hung server costs one thread and one bound, however often it is asked.
// Once the step ends, the thread serves again. The thread is never ended
// before the process ends: Qt Multimedia 6.4's PulseAudio output returns
// from a failed write (a stream the server killed, as when a headset is
// unplugged) still holding the sound server's lock, and when a thread ends
// holding it, the next thread to take it aborts the process. Created,
// called and destroyed on one thread (the main thread); the players (or
// recorders) of one owner share one.
#include "platform/audio/sound_server_link.h"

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
    // short enough that the page does not seem to stop.
    static constexpr std::chrono::milliseconds AnswerBound{200};

    explicit AudioDeviceThread(std::chrono::milliseconds bound = AnswerBound);
    // Leaves the thread running, idle once what was handed to it is done.
    ~AudioDeviceThread() = default;
    AudioDeviceThread(const AudioDeviceThread&) = delete;
    AudioDeviceThread& operator=(const AudioDeviceThread&) = delete;

    // Runs `step` on the thread and waits for it. False when `step` runs past
    // the bound (it goes on by itself), or at once, without running it, while
    // an earlier step does. An exception of `step` is raised here.
    bool Run(std::function<void()> step);
    // Runs `call` on the thread and gives its result; none when Run is false.
    template <typename F>
    auto Ask(F call) -> std::optional<std::invoke_result_t<F&>>;
    // Hands `step` to the thread without waiting for it.
    void Post(std::function<void()> step);
    // Hands `object` to the thread, to be destroyed there: at once, or,
    // while a step runs past its bound, once that ends.
    template <typename T>
    void Dispose(std::shared_ptr<T> object);

    // A step runs past its bound.
    bool Late() const;

private:
    struct Progress;

    std::chrono::milliseconds bound_;
    QThread* thread_;
    // Lives on the thread: steps are queued to it.
    QObject* context_;
    // Shared with the steps, which may end after this object.
    std::shared_ptr<Progress> progress_;
};

// A device thread of its own and the link to the sound server used there,
// already connecting: a first connection can take longer than a question
// (tens of milliseconds on a busy machine), and no call should wait for it.
struct ConnectedDeviceThread {
    std::shared_ptr<AudioDeviceThread> Thread;
    std::shared_ptr<platform::SoundServerLink> Server;
};
ConnectedDeviceThread ConnectedThread();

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
    if (Late()) {
        Post(std::move(step));
        return;
    }
    // Past the bound the destruction goes on by itself.
    Run(std::move(step));
}

}  // namespace quorvel
