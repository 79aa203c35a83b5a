// How ggml's CPU threads wait, in the CPU back end this build ships: its own
// threads, kept from graph to graph, that sleep at their barriers once other
// work shares their cores. OpenMP's would spin there, and threads started for
// each graph would land wherever the scheduler puts them.
#include <ggml-backend.h>
#include <ggml.h>

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace {

constexpr int ThreadCount = 4;

std::set<std::string> ThreadIds() {
    std::set<std::string> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(entry.path().filename().string());
    return ids;
}

// A count from /proc/self/task/<id>/status, e.g. voluntary_ctxt_switches.
long StatusCount(const std::string& thread, std::string_view name) {
    std::ifstream status("/proc/self/task/" + thread + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(name) && line[name.size()] == ':') return std::stol(line.substr(name.size() + 1));
    }
    ADD_FAILURE() << name << " is not in the status of thread " << thread;
    return 0;
}

struct BackendDeleter {
    void operator()(ggml_backend_t backend) const { ggml_backend_free(backend); }
};
struct ContextDeleter {
    void operator()(ggml_context* context) const { ggml_free(context); }
};

// A chain of small additions: every node ends at a barrier of all threads,
// and there is little else to do.
class BarrierChain {
public:
    explicit BarrierChain(int nodes) {
        const ggml_init_params params{ggml_tensor_overhead() * (nodes + 2) + ggml_graph_overhead_custom(nodes + 2, false) +
                                          sizeof(float) * Width * (nodes + 2) + 4096,
                                      nullptr, false};
        context_.reset(ggml_init(params));
        ggml_tensor* value = ggml_new_tensor_1d(context_.get(), GGML_TYPE_F32, Width);
        ggml_tensor* step = ggml_new_tensor_1d(context_.get(), GGML_TYPE_F32, Width);
        std::fill_n(static_cast<float*>(value->data), Width, 0.0f);
        std::fill_n(static_cast<float*>(step->data), Width, 1.0f);
        graph_ = ggml_new_graph_custom(context_.get(), nodes + 2, false);
        for (int i = 0; i < nodes; ++i) value = ggml_add(context_.get(), value, step);
        ggml_build_forward_expand(graph_, value);
        result_ = value;
    }

    float Compute(ggml_backend_t backend) {
        EXPECT_EQ(ggml_backend_graph_compute(backend, graph_), GGML_STATUS_SUCCESS);
        return static_cast<const float*>(result_->data)[0];
    }

private:
    static constexpr int Width = 64;
    std::unique_ptr<ggml_context, ContextDeleter> context_;
    ggml_cgraph* graph_ = nullptr;
    ggml_tensor* result_ = nullptr;
};

class GgmlThreadsTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ggml_backend_load_all(); }

    void SetUp() override {
        registry_ = ggml_backend_reg_by_name("CPU");
        ASSERT_NE(registry_, nullptr) << "no CPU back end was loaded";
        before_ = ThreadIds();
        backend_.reset(ggml_backend_init_by_type(GGML_BACKEND_DEVICE_TYPE_CPU, nullptr));
        ASSERT_NE(backend_, nullptr);
        auto* setThreads = reinterpret_cast<ggml_backend_set_n_threads_t>(
            ggml_backend_reg_get_proc_address(registry_, "ggml_backend_set_n_threads"));
        ASSERT_NE(setThreads, nullptr);
        setThreads(backend_.get(), ThreadCount);
    }

    // The threads the back end started since SetUp.
    std::set<std::string> PoolThreads() const {
        std::set<std::string> started;
        for (const auto& id : ThreadIds())
            if (!before_.contains(id)) started.insert(id);
        return started;
    }

    ggml_backend_reg_t registry_ = nullptr;
    std::set<std::string> before_;
    std::unique_ptr<ggml_backend, BackendDeleter> backend_;
};

TEST_F(GgmlThreadsTest, BuiltWithoutOpenMp) {
    auto* features = reinterpret_cast<ggml_backend_get_features_t>(
        ggml_backend_reg_get_proc_address(registry_, "ggml_backend_get_features"));
    ASSERT_NE(features, nullptr);
    for (const ggml_backend_feature* feature = features(registry_); feature->name; ++feature)
        EXPECT_STRNE(feature->name, "OPENMP") << "ggml's CPU back end waits with OpenMP's threads";
}

TEST_F(GgmlThreadsTest, ThreadsStayFromGraphToGraph) {
    BarrierChain chain(50);
    EXPECT_FLOAT_EQ(chain.Compute(backend_.get()), 50.0f);
    const auto first = PoolThreads();
    EXPECT_EQ(first.size(), ThreadCount - 1u) << "the calling thread is the pool's first";
    EXPECT_FLOAT_EQ(chain.Compute(backend_.get()), 50.0f);
    EXPECT_EQ(PoolThreads(), first);
    backend_.reset();
    EXPECT_TRUE(PoolThreads().empty()) << "the back end's threads end with it";
}

// All four threads on one core: each holds it only while the others wait
// for it, so a thread that spun on at its barriers would be taken off the
// core (involuntarily) at every one, and the chain would crawl.
TEST_F(GgmlThreadsTest, SleepsAtBarriersWhenTheCoreIsShared) {
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &saved)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);

    // The pool starts on the first graph and inherits the calling thread's core.
    constexpr int Nodes = 300;
    BarrierChain chain(Nodes);
    for (int run = 0; run < 5; ++run) EXPECT_FLOAT_EQ(chain.Compute(backend_.get()), float(Nodes));

    long slept = 0;
    long taken = 0;
    for (const auto& thread : PoolThreads()) {
        slept += StatusCount(thread, "voluntary_ctxt_switches");
        taken += StatusCount(thread, "nonvoluntary_ctxt_switches");
    }
    sched_setaffinity(0, sizeof saved, &saved);
    EXPECT_GT(slept, Nodes) << "the workers slept at their barriers";
    EXPECT_GT(slept, 4 * taken) << "the workers slept " << slept << " times and were taken off the core " << taken
                                << " times";
}

}  // namespace
