// How long ggml's CPU threads spin while they wait for each other.
//
// ggml's CPU back end runs on OpenMP (libgomp). At each of the thousands of
// barriers of an encoder pass, a thread that arrives early spins before it
// sleeps: 300,000 turns by default. When other work shares the cores, the
// thread it waits for is often not running while it spins, and a
// transcription slows down 4 to 20 times, more as the load grows. A short
// spin costs nothing measurable on an idle machine and gives the cores back
// when they are shared. How short matters: the kernel shares the cores
// between sessions (or a desktop's cgroups) first, and against a build in
// a session of its own every spin longer than a few thousand turns keeps
// the threads from their share; below about 3,000 they sleep at barriers
// they would have passed in a moment (bench/README.md, the busy-machine
// benchmark).
//
// libgomp takes its spin count from the environment once, when it is
// initialised, and it is initialised before any code of the program runs:
// Qt Core loads it (through libb2). A variable set in main(), or even from
// the loader's pre-initialisation array, comes too late: the C library puts
// back the environment the process was started with before libgomp reads
// it. So the program starts itself again, once, with the variable added,
// from the pre-initialisation array: before any library's initialiser and
// before any thread, for the price of loading the libraries twice (a few
// milliseconds). The process, its arguments, descriptors and signal
// dispositions stay as they were. A setting of the user's own wins:
// GOMP_SPINCOUNT, or OMP_WAIT_POLICY, which chooses a spin count of its own.
// This object is linked into each program that links the speech service.
#include "core/openmp_wait.h"

#include <unistd.h>

#include <string_view>
#include <vector>

namespace {

bool ChoosesOpenMpWait(std::string_view entry) {
    return entry.starts_with("GOMP_SPINCOUNT=") || entry.starts_with("OMP_WAIT_POLICY=");
}

void StartWithOpenMpWait(int, char** argv, char** envp) {
    std::vector<char*> environment;
    for (char** entry = envp; *entry; ++entry) {
        if (ChoosesOpenMpWait(*entry)) return;
        environment.push_back(*entry);
    }
    environment.push_back(const_cast<char*>(quorvel::OpenMpSpinCountSetting));
    environment.push_back(nullptr);
    execve("/proc/self/exe", argv, environment.data());
    // Without /proc the program goes on with OpenMP's own wait.
}

// Writable, as the loader expects of the array's entries.
[[gnu::used, gnu::section(".preinit_array")]] void (*startWithOpenMpWaitEntry)(int, char**, char**) =
    &StartWithOpenMpWait;

}  // namespace
