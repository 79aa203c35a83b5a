#include "core/audio_device_thread.h"

#include <QThread>

#include <condition_variable>
#include <exception>
#include <mutex>

namespace quorvel {
namespace {

// One step's end, which the caller waits for with a bound.
struct Completion {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::exception_ptr error;
};

}  // namespace

AudioDeviceThread::AudioDeviceThread(std::chrono::milliseconds bound)
    : bound_(bound), thread_(new QThread), context_(new QObject) {
    thread_->setObjectName(QStringLiteral("Audio device"));
    context_->moveToThread(thread_);
    thread_->start();
}

bool AudioDeviceThread::Run(std::function<void()> step) {
    if (givenUp_) return false;
    auto completion = std::make_shared<Completion>();
    QMetaObject::invokeMethod(
        context_,
        [step = std::move(step), completion] {
            std::exception_ptr error;
            try {
                step();
            } catch (...) {
                error = std::current_exception();
            }
            const std::lock_guard lock(completion->mutex);
            completion->done = true;
            completion->error = error;
            completion->ended.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(completion->mutex);
    if (!completion->ended.wait_for(lock, bound_, [&] { return completion->done; })) {
        // What is handed to it later is destroyed there, should the step
        // ever end.
        givenUp_ = true;
        return false;
    }
    if (completion->error) std::rethrow_exception(completion->error);
    return true;
}

void AudioDeviceThread::Post(std::function<void()> step) {
    QMetaObject::invokeMethod(context_, std::move(step), Qt::QueuedConnection);
}

}  // namespace quorvel
