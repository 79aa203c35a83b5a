#include "core/thread_pool_task.h"

#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace quorvel {
namespace {

// What the work owns is released exactly once: a compiler that destroyed the
// job twice would leave the count below one (or corrupt it).
TEST(RunOnThreadPool, ReleasesWhatTheWorkOwnsOnce) {
    auto shared = std::make_shared<int>(7);
    EXPECT_EQ(test::wait(RunOnThreadPool([shared] { return *shared * 6; })), 42);
    test::wait(RunOnThreadPool([shared] { (void)*shared; }));
    EXPECT_EQ(shared.use_count(), 1);
}

TEST(RunOnThreadPool, TheWorksOwnErrorReachesTheAwaiter) {
    auto shared = std::make_shared<int>(0);
    EXPECT_THROW(test::wait(RunOnThreadPool([shared]() -> int { throw std::out_of_range("index"); })),
                 std::out_of_range);
    EXPECT_THROW(test::wait(RunOnThreadPool([shared] { throw std::invalid_argument("name"); })),
                 std::invalid_argument);
    EXPECT_EQ(shared.use_count(), 1);
}

}  // namespace
}  // namespace quorvel
