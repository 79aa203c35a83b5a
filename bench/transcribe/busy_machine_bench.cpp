// Transcription on a machine whose cores other work shares: 20 s of speech
// and the small-shape model, through the service (one transcription in a
// child process of its own, quorvel_transcribe_bench --ours), with 0, 4, 8
// and 16 busy processes beside it. Three sides run in turn, the first of
// each round rotating:
//   today  the service as it was: the same program beside ggml's CPU
//          modules built with OpenMP, which waits as libgomp does unless
//          told otherwise (a spin of 300,000 turns);
//   new    the service as users get it, ggml's own threads;
//   cli    whisper.cpp's command line with its defaults, the peer (same
//          thread count and decoding as the service, the same ggml).
// Prints, per load, each side's median wall time, the paired ratios
// new / today and new / cli (min, median, max), new against its own idle
// median, and the load average over the load's rounds. The transcripts of
// today and new must be the same, byte for byte.
//
// Where the busy processes run decides how the kernel shares the cores
// (--sessions): "shared", in the benchmark's own session, each thread
// against each thread; "one", together in a session of their own, as a
// build started in a terminal is; "each", one session each, as separate
// programs are. The kernel's automatic session groups (or a desktop's
// cgroups, which do the same) share the cores between groups first.
//
//   quorvel_busy_transcribe_bench [--runs N] [--busy 0,4,8,16] [--sessions shared|one|each]
//   quorvel_busy_transcribe_bench --spin N   N busy processes (internal)
#include "bench/support/child_process.h"
#include "bench/support/paired_runs.h"
#include "bench/support/whisper_cli.h"

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::bench {
namespace {

enum class Sessions { Shared, One, Each };

Sessions ParseSessions(const std::string& text) {
    if (text == "shared") return Sessions::Shared;
    if (text == "one") return Sessions::One;
    if (text == "each") return Sessions::Each;
    throw std::invalid_argument("--sessions takes shared, one or each");
}

// Busy, with count - 1 more in its session, until the benchmark ends (the
// others end with this one).
[[noreturn]] void Spin(int count) {
    const pid_t benchmark = getppid();
    for (int i = 1; i < count; ++i) {
        if (fork() == 0) break;
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (;;) {
        for (int turn = 0; turn < 1'000'000; ++turn) __asm__ volatile("");
        if (getppid() == 1 || kill(benchmark, 0) != 0) std::_Exit(0);
    }
}

// Processes that keep cores busy while they live.
class BusyProcesses {
public:
    BusyProcesses(const std::string& self, int count, Sessions sessions) : ownSessions_(sessions != Sessions::Shared) {
        // One spawn starts every process of its session.
        const int spawns = sessions == Sessions::One ? (count > 0 ? 1 : 0) : count;
        const std::string perSpawn = std::to_string(sessions == Sessions::One ? count : 1);
        char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>("--spin"),
                        const_cast<char*>(perSpawn.c_str()), nullptr};
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        if (ownSessions_) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        for (int i = 0; i < spawns; ++i) {
            pid_t pid = 0;
            const int failed = posix_spawn(&pid, self.c_str(), nullptr, &attributes, argv, environ);
            if (failed) {
                posix_spawnattr_destroy(&attributes);
                Stop();
                throw std::runtime_error(std::string("cannot start a busy process: ") + std::strerror(failed));
            }
            pids_.push_back(pid);
        }
        posix_spawnattr_destroy(&attributes);
    }
    ~BusyProcesses() { Stop(); }
    BusyProcesses(const BusyProcesses&) = delete;
    BusyProcesses& operator=(const BusyProcesses&) = delete;

private:
    void Stop() {
        // A process in a session of its own leads its process group.
        for (const pid_t pid : pids_) kill(ownSessions_ ? -pid : pid, SIGKILL);
        for (const pid_t pid : pids_) waitpid(pid, nullptr, 0);
        pids_.clear();
    }

    bool ownSessions_;
    std::vector<pid_t> pids_;
};

// The environment the user started the benchmark with, which every side
// runs with. A wait of libgomp's chosen there would change today's side.
std::vector<std::string> UsersEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text = *entry;
        if (text.starts_with("GOMP_SPINCOUNT=") || text.starts_with("OMP_WAIT_POLICY="))
            throw std::invalid_argument("unset GOMP_SPINCOUNT and OMP_WAIT_POLICY: today's side runs libgomp's own wait");
        entries.emplace_back(text);
    }
    return entries;
}

double OneMinuteLoad() {
    std::ifstream file("/proc/loadavg");
    double load = 0;
    file >> load;
    return load;
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

std::vector<int> ParseLoads(const std::string& text) {
    std::vector<int> loads;
    std::stringstream list(text);
    for (std::string item; std::getline(list, item, ',');) {
        char* end = nullptr;
        const long value = std::strtol(item.c_str(), &end, 10);
        if (item.empty() || *end != '\0' || value < 0 || value > 256)
            throw std::invalid_argument("--busy takes a comma-separated list of process counts, e.g. 0,4,8,16");
        loads.push_back(static_cast<int>(value));
    }
    return loads;
}

struct Sides {
    std::vector<double> today, fresh, cli;
    std::vector<double> loads;
};

Sides MeasureLoad(const std::string& self, int busy, Sessions sessions, int runs,
                  const std::vector<std::string>& environment, const std::string& workFolder) {
    const std::vector<std::string> ours = {QUORVEL_TRANSCRIBE_BENCH, "--ours", QUORVEL_BENCH_SMALL_MODEL,
                                           QUORVEL_BENCH_SPEECH_20S};
    const std::vector<std::string> today = {QUORVEL_OPENMP_TRANSCRIBE_BENCH, "--ours", QUORVEL_BENCH_SMALL_MODEL,
                                            QUORVEL_BENCH_SPEECH_20S};
    const auto cli = WhisperCliArguments(QUORVEL_WHISPER_CLI, QUORVEL_BENCH_SMALL_MODEL, QUORVEL_BENCH_SPEECH_20S);
    const std::string todayText = workFolder + "/today.srt", newText = workFolder + "/new.srt";

    const BusyProcesses load(self, busy, sessions);
    Sides sides;
    for (int round = 0; round < runs; ++round) {
        for (int turn = 0; turn < 3; ++turn) {
            switch ((round + turn) % 3) {
            case 0: sides.today.push_back(RunProcess(today, todayText, environment).seconds); break;
            case 1: sides.fresh.push_back(RunProcess(ours, newText, environment).seconds); break;
            default: sides.cli.push_back(RunProcess(cli, {}, environment).seconds); break;
            }
            sides.loads.push_back(OneMinuteLoad());
        }
        if (ReadFile(todayText) != ReadFile(newText))
            throw std::runtime_error("the transcripts differ: compare " + todayText + " and " + newText);
    }
    return sides;
}

std::vector<double> Ratios(const std::vector<double>& ours, const std::vector<double>& theirs) {
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size(); ++i) ratios.push_back(ours[i] / theirs[i]);
    return ratios;
}

int Measure(const std::string& self, int runs, const std::vector<int>& busyCounts, Sessions sessions,
            const std::string& sessionsName) {
    const auto environment = UsersEnvironment();
    char folder[] = "/tmp/quorvel-busy-bench-XXXXXX";
    if (!mkdtemp(folder)) throw std::runtime_error(std::string("cannot make a work folder: ") + std::strerror(errno));

    std::printf("20 s of speech, small-shape model, %d threads, greedy, no flash attention; %d rounds per load, "
                "the first side rotating; busy processes' sessions: %s; wall time of each whole process (load and "
                "transcription)\n",
                ServiceThreadCount(), runs, sessionsName.c_str());
    std::printf("%5s %8s %8s %8s %-30s %-30s %9s %s\n", "busy", "today s", "new s", "cli s", "new/today",
                "new/cli", "new/idle", "load avg");
    std::optional<double> idle;
    for (const int busy : busyCounts) {
        const auto sides = MeasureLoad(self, busy, sessions, runs, environment, folder);
        const double fresh = Spread::Of(sides.fresh).median;
        if (busy == 0) idle = fresh;
        const auto load = Spread::Of(sides.loads);
        char againstIdle[16] = "-";
        if (idle) std::snprintf(againstIdle, sizeof againstIdle, "%.3f", fresh / *idle);
        std::printf("%5d %8.2f %8.2f %8.2f %-30s %-30s %9s %.1f-%.1f\n", busy, Spread::Of(sides.today).median,
                    fresh, Spread::Of(sides.cli).median,
                    Spread::Of(Ratios(sides.fresh, sides.today)).Labelled(3).c_str(),
                    Spread::Of(Ratios(sides.fresh, sides.cli)).Labelled(3).c_str(), againstIdle, load.min, load.max);
        std::fflush(stdout);
    }
    std::printf("goals: idle new/today <= 1.03; 8 busy new/today <= 0.5 and new/idle <= 1.8; "
                "16 busy new/today <= 0.35\n");
    std::remove((std::string(folder) + "/today.srt").c_str());
    std::remove((std::string(folder) + "/new.srt").c_str());
    rmdir(folder);
    return 0;
}

}  // namespace
}  // namespace quorvel::bench

int main(int argc, char** argv) {
    using namespace quorvel::bench;
    if (argc == 3 && std::strcmp(argv[1], "--spin") == 0) Spin(std::atoi(argv[2]));
    try {
        int runs = 3;
        std::vector<int> busy = {0, 4, 8, 16};
        std::string sessions = "shared";
        for (int i = 1; i < argc; i += 2) {
            const std::string option = argv[i];
            if (i + 1 == argc) throw std::invalid_argument("incomplete option: " + option);
            if (option == "--runs") {
                runs = std::atoi(argv[i + 1]);
                if (runs < 1) throw std::invalid_argument("--runs takes a whole number of at least 1");
            } else if (option == "--busy") {
                busy = ParseLoads(argv[i + 1]);
            } else if (option == "--sessions") {
                sessions = argv[i + 1];
            } else {
                throw std::invalid_argument("unknown option: " + option);
            }
        }
        return Measure("/proc/self/exe", runs, busy, ParseSessions(sessions), sessions);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
