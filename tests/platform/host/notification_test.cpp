#include "platform/host/notification.h"

#include <gmock/gmock.h>

#include <atomic>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quorvel::platform {
namespace {

using ::testing::ElementsAre;

// Handlers named by a letter; each appends its letter to `calls` when run.
class EventFixture {
public:
    NotificationHandler& Handler(char name) {
        auto found = handlers_.find(name);
        if (found == handlers_.end()) {
            found = handlers_.emplace(name, NotificationHandler([this, name] { calls += name; })).first;
        }
        return found->second;
    }

    // Runs "+A -B !" style scripts: + subscribes, - unsubscribes, ! raises.
    void Run(const std::string& script) {
        for (std::size_t i = 0; i < script.size(); ++i) {
            switch (script[i]) {
                case '+': event.Subscribe(Handler(script[++i])); break;
                case '-': event.Unsubscribe(Handler(script[++i])); break;
                case '!': event.Raise(); calls += '|'; break;
                default: break;
            }
        }
    }

    Notification event;
    std::string calls;

private:
    std::map<char, NotificationHandler> handlers_;
};

struct EventCase {
    const char* name;
    const char* script;
    const char* calls;  // handler letters run, '|' ends each raise
};

TEST(NotificationTest, SubscribeAppendsUnsubscribeTakesTheLastOccurrence) {
    const EventCase cases[] = {
        {"no subscriber: nothing happens", "!", "|"},
        {"raise before subscribing is not remembered", "! +A", "|"},
        {"handlers run in subscription order", "+A +B !", "AB|"},
        {"a handler subscribed twice runs twice", "+A +A !", "AA|"},
        {"one unsubscribe removes one of two", "+A +A -A !", "A|"},
        {"the last occurrence goes", "+A +B +A -A !", "AB|"},
        {"an unknown handler changes nothing", "+A -B !", "A|"},
        {"unsubscribing everything empties the list", "+A +B -A -B !", "|"},
        {"each raise sees the list of its moment", "+A ! +B ! -A !", "A|AB|B|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EventFixture fixture;
        fixture.Run(c.script);
        EXPECT_EQ(fixture.calls, c.calls);
    }
}

TEST(NotificationTest, RaiseWorksOnASnapshot) {
    Notification event;
    std::vector<std::string> calls;
    NotificationHandler late([&] { calls.push_back("late"); });
    NotificationHandler second([&] { calls.push_back("second"); });
    NotificationHandler first([&] {
        calls.push_back("first");
        event.Subscribe(late);
        event.Unsubscribe(second);
    });
    event.Subscribe(first);
    event.Subscribe(second);

    event.Raise();
    EXPECT_THAT(calls, ElementsAre("first", "second"));

    calls.clear();
    event.Unsubscribe(first);
    event.Raise();
    EXPECT_THAT(calls, ElementsAre("late"));
}

TEST(NotificationTest, ConcurrentSubscriptionsAreNeverLost) {
    Notification event;
    constexpr int threadCount = 8;
    constexpr int rounds = 500;
    std::atomic<int> runs{0};
    std::vector<NotificationHandler> handlers;
    for (int t = 0; t < threadCount; ++t) handlers.emplace_back([&runs] { ++runs; });
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < threadCount; ++t) {
            threads.emplace_back([&event, handler = handlers[t]] {
                // Ends with this thread's handler subscribed exactly once.
                for (int i = 0; i < rounds; ++i) {
                    event.Subscribe(handler);
                    event.Subscribe(handler);
                    event.Unsubscribe(handler);
                }
                for (int i = 1; i < rounds; ++i) event.Unsubscribe(handler);
            });
        }
    }
    event.Raise();
    EXPECT_EQ(runs, threadCount);
}

TEST(NotificationHandlerTest, EmptyCallbackIsRefused) {
    EXPECT_THROW(NotificationHandler(std::function<void()>()), std::invalid_argument);
}

}  // namespace
}  // namespace quorvel::platform
