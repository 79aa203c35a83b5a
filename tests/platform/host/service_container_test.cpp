#include "platform/host/service_collection.h"

#include <gmock/gmock.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace quorvel::platform {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

struct IClock {
    virtual ~IClock() = default;
};

// Counts constructions and remembers the thread that built it.
struct CountingClock : IClock {
    static inline std::atomic<int> made{0};
    std::thread::id builtOn = std::this_thread::get_id();
    CountingClock() { ++made; }
};

struct Journal {
    std::shared_ptr<IClock> clock;
    explicit Journal(std::shared_ptr<IClock> c) : clock(std::move(c)) {}
};

class ServiceContainerTest : public ::testing::Test {
protected:
    void SetUp() override { CountingClock::made = 0; }
    ServiceCollection services;
};

struct RegistrationCase {
    const char* name;
    std::function<void(ServiceCollection&)> add;
};

TEST_F(ServiceContainerTest, EveryKindOfRegistrationIsOneLazySingleton) {
    const RegistrationCase cases[] = {
        {"by type", [](ServiceCollection& s) { s.AddSingleton<IClock, CountingClock>(); }},
        {"by factory",
         [](ServiceCollection& s) {
             s.AddSingleton<IClock>([](ServiceProvider&) { return std::make_shared<CountingClock>(); });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CountingClock::made = 0;
        ServiceCollection collection;
        c.add(collection);
        const auto provider = collection.BuildServiceProvider();
        EXPECT_EQ(CountingClock::made, 0) << "built before anything asked";
        EXPECT_FALSE(provider->IsCreated<IClock>());
        const auto first = provider->GetRequiredService<IClock>();
        const auto second = provider->GetRequiredService<IClock>();
        EXPECT_EQ(first, second);
        EXPECT_EQ(CountingClock::made, 1);
        EXPECT_TRUE(provider->IsCreated<IClock>());
    }
}

TEST_F(ServiceContainerTest, GivenInstanceIsUsedAsItIs) {
    const auto given = std::make_shared<CountingClock>();
    services.AddSingleton<IClock>(given);
    const auto provider = services.BuildServiceProvider();
    EXPECT_EQ(provider->GetRequiredService<IClock>(), given);
    EXPECT_EQ(CountingClock::made, 1);
    EXPECT_THROW(services.AddSingleton<IClock>(std::shared_ptr<IClock>()), std::invalid_argument);
}

TEST_F(ServiceContainerTest, ConstructorDependenciesComeFromTheContainer) {
    services.AddSingleton<IClock, CountingClock>();
    services.AddSingleton<Journal, Journal, IClock>();
    const auto provider = services.BuildServiceProvider();
    const auto journal = provider->GetRequiredService<Journal>();
    EXPECT_EQ(journal->clock, provider->GetRequiredService<IClock>());
    EXPECT_EQ(CountingClock::made, 1);
}

TEST_F(ServiceContainerTest, UnregisteredServiceIsNullOrAnErrorNamingIt) {
    const auto provider = services.BuildServiceProvider();
    EXPECT_EQ(provider->GetService<IClock>(), nullptr);
    EXPECT_FALSE(provider->IsCreated<IClock>());
    try {
        provider->GetRequiredService<IClock>();
        FAIL() << "no error";
    } catch (const InvalidOperation& error) {
        EXPECT_THAT(error.what(), HasSubstr("IClock"));
    }
}

TEST_F(ServiceContainerTest, FailingFactoryReachesTheCallerAndIsRetried) {
    int calls = 0;
    services.AddSingleton<IClock>([&calls](ServiceProvider&) -> std::shared_ptr<IClock> {
        if (++calls == 1) throw std::runtime_error("not yet");
        return std::make_shared<CountingClock>();
    });
    const auto provider = services.BuildServiceProvider();
    EXPECT_THROW(provider->GetRequiredService<IClock>(), std::runtime_error);
    EXPECT_FALSE(provider->IsCreated<IClock>());
    EXPECT_NE(provider->GetRequiredService<IClock>(), nullptr);
    EXPECT_EQ(calls, 2);
}

TEST_F(ServiceContainerTest, FactoryReturningNullIsAnError) {
    services.AddSingleton<IClock>([](ServiceProvider&) { return std::shared_ptr<IClock>(); });
    const auto provider = services.BuildServiceProvider();
    EXPECT_THROW(provider->GetService<IClock>(), InvalidOperation);
}

TEST_F(ServiceContainerTest, DependencyCycleIsAnErrorNotAHang) {
    services.AddSingleton<IClock>([](ServiceProvider& p) -> std::shared_ptr<IClock> {
        p.GetRequiredService<Journal>();
        return std::make_shared<CountingClock>();
    });
    services.AddSingleton<Journal, Journal, IClock>();
    const auto provider = services.BuildServiceProvider();
    EXPECT_THROW(provider->GetRequiredService<Journal>(), InvalidOperation);
}

TEST_F(ServiceContainerTest, LastRegistrationWinsAndKeepsItsFirstPlace) {
    const auto first = std::make_shared<CountingClock>();
    const auto second = std::make_shared<CountingClock>();
    services.AddSingleton<IClock>(first);
    services.AddSingleton<Journal, Journal, IClock>();
    services.AddSingleton<IClock>(second);
    EXPECT_THAT(services.ServiceTypes(),
                ElementsAre(std::type_index(typeid(IClock)), std::type_index(typeid(Journal))));
    const auto provider = services.BuildServiceProvider();
    EXPECT_EQ(provider->GetRequiredService<IClock>(), second);
}

TEST_F(ServiceContainerTest, ConcurrentFirstRequestsShareOneInstanceBuiltOnTheAskingThread) {
    services.AddSingleton<IClock, CountingClock>();
    const auto provider = services.BuildServiceProvider();
    std::vector<std::shared_ptr<IClock>> seen(8);
    std::vector<std::thread::id> askers(8);
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            threads.emplace_back([&, i] {
                askers[i] = std::this_thread::get_id();
                seen[i] = provider->GetRequiredService<IClock>();
            });
        }
    }
    EXPECT_EQ(CountingClock::made, 1);
    for (const auto& s : seen) EXPECT_EQ(s, seen.front());
    const auto builtOn = std::static_pointer_cast<CountingClock>(seen.front())->builtOn;
    EXPECT_THAT(askers, ::testing::Contains(builtOn));
    EXPECT_NE(builtOn, std::this_thread::get_id());
}

// Records its own destruction, to show the order services go away in.
struct Witness {
    Witness(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    ~Witness() { log->push_back(name); }
    std::vector<std::string>* log;
    std::string name;
};
struct FirstWitness : Witness {
    using Witness::Witness;
};
struct SecondWitness : Witness {
    using Witness::Witness;
};

TEST_F(ServiceContainerTest, ServicesGoAwayNewestFirstWithTheProvider) {
    std::vector<std::string> log;
    services.AddSingleton<FirstWitness>([&log](ServiceProvider&) {
        return std::make_shared<FirstWitness>(&log, "first");
    });
    services.AddSingleton<SecondWitness>([&log](ServiceProvider&) {
        return std::make_shared<SecondWitness>(&log, "second");
    });
    auto provider = services.BuildServiceProvider();
    provider->GetRequiredService<FirstWitness>();
    provider->GetRequiredService<SecondWitness>();
    EXPECT_TRUE(log.empty());
    provider.reset();
    EXPECT_THAT(log, ElementsAre("second", "first"));
}

}  // namespace
}  // namespace quorvel::platform
