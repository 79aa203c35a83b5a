/*
 * Runs steps one by one on a separate thread while the caller waits for a limited time. Run marks
 * the step as pending in Progress, posts a wrapper around it and waits; the wrapper records the
 * outcome under the same mutex and wakes the caller. When the wait times out, the late flag turns
 * further Run calls away until the wrapper clears it.
 */
#include "core/audio_device_thread.h"

#include <QThread>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>

namespace quorvel {

// The step in hand: one at a time, as the caller waits for each.
struct AudioDeviceThread::Progress {
    // Guards the fields below, which the caller and the device thread both use.
    std::mutex mutex;
    std::condition_variable ended;
    bool done = true;
    // The caller stopped waiting for it.
    bool late = false;
    std::exception_ptr error;
};

AudioDeviceThread::AudioDeviceThread(std::chrono::milliseconds bound)
    : bound_(bound), thread_(new QThread), context_(new QObject), progress_(std::make_shared<Progress>()) {
    thread_->setObjectName(QStringLiteral("Audio device"));
    context_->moveToThread(thread_);
    thread_->start();
}

bool AudioDeviceThread::Run(std::function<void()> step) {
    std::unique_lock lock(progress_->mutex);
    if (progress_->late) return false;
    // Reset before the step is posted; otherwise the wait below could take the previous step's end
    // for this one's.
    progress_->done = false;
    progress_->error = nullptr;
    lock.unlock();
    Post([step = std::move(step), progress = progress_] {
        std::exception_ptr error;
        try {
            step();
        } catch (...) {
            error = std::current_exception();
        }
        const std::lock_guard ended(progress->mutex);
        progress->done = true;
        // A late step's failure has nobody to go to.
        progress->error = progress->late ? nullptr : error;
        // Cleared only after the line above has read it; from here Run accepts steps again.
        progress->late = false;
        progress->ended.notify_all();
    });
    lock.lock();
    // The predicate also covers a step that ended before the wait began, whose notification nobody
    // heard.
    if (!progress_->ended.wait_for(lock, bound_, [&] { return progress_->done; })) {
        progress_->late = true;
        return false;
    }
    if (auto error = std::exchange(progress_->error, nullptr)) std::rethrow_exception(error);
    return true;
}

bool AudioDeviceThread::Late() const {
    const std::lock_guard lock(progress_->mutex);
    return progress_->late;
}

// Bypasses Progress: nothing here catches an exception, so a posted step must not throw. It shares
// the queue with Run, whose bound also runs while earlier posted steps finish.
void AudioDeviceThread::Post(std::function<void()> step) {
    QMetaObject::invokeMethod(context_, std::move(step), Qt::QueuedConnection);
}

ConnectedDeviceThread ConnectedThread() {
    ConnectedDeviceThread connected{std::make_shared<AudioDeviceThread>(),
                                    std::make_shared<platform::SoundServerLink>()};
    connected.Thread->Post([server = connected.Server] { server->AskDefaults(); });
    return connected;
}

}  // namespace quorvel
