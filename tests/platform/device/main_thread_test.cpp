#include "platform/device/main_thread.h"

#include "support/event_loop.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace quorvel::platform {
namespace {

// Awaits the main thread from a worker thread and records where each step ran.
struct Trace {
    std::atomic<bool> workOnMain = false;
    std::atomic<bool> resumedOnMain = false;
    std::atomic<bool> done = false;
    std::atomic<int> value = 0;
    std::atomic<bool> sawError = false;
};

QCoro::Task<> AwaitFromWorker(Trace* trace, bool fail) {
    try {
        trace->value = co_await MainThread::InvokeOnMainThreadAsync([trace, fail] {
            trace->workOnMain = MainThread::IsMainThread();
            if (fail) throw std::runtime_error("step failed");
            return 42;
        });
    } catch (const std::runtime_error&) {
        trace->sawError = true;
    }
    trace->resumedOnMain = MainThread::IsMainThread();
    trace->done = true;
}

QCoro::Task<int> AwaitOnMain(bool fail, bool* ranInline) {
    const int value = co_await MainThread::InvokeOnMainThreadAsync([fail] {
        if (fail) throw std::runtime_error("step failed");
        return 7;
    });
    *ranInline = true;  // no event-loop turn happened before this line
    co_return value;
}

TEST(MainThreadTest, OnTheMainThreadTheStepRunsInline) {
    bool ranInline = false;
    auto task = AwaitOnMain(false, &ranInline);
    EXPECT_TRUE(ranInline);
    EXPECT_EQ(test::wait(std::move(task)), 7);
    EXPECT_THROW(test::wait(AwaitOnMain(true, &ranInline)), std::runtime_error);
}

TEST(MainThreadTest, FromAWorkerTheStepRunsOnTheMainThread) {
    for (bool fail : {false, true}) {
        Trace trace;
        QThread* worker = QThread::create([&] { AwaitFromWorker(&trace, fail); });
        worker->start();
        test::spinUntil([&] { return trace.done.load(); });
        worker->wait();
        delete worker;
        EXPECT_TRUE(trace.workOnMain);
        EXPECT_TRUE(trace.resumedOnMain);
        EXPECT_EQ(trace.sawError, fail);
        EXPECT_EQ(trace.value, fail ? 0 : 42);
    }
}

}  // namespace
}  // namespace quorvel::platform
