#include "bench/support/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace quorvel::bench {
namespace {

// The command's standard error, kept in an unlinked temporary file so that a
// failure can say why without a pipe that a chatty command could fill.
class ErrorLog {
public:
    ErrorLog() {
        char name[] = "/tmp/quorvel-bench-stderr-XXXXXX";
        fd_ = mkstemp(name);
        if (fd_ < 0) throw std::runtime_error(std::string("cannot create a temporary file: ") + std::strerror(errno));
        unlink(name);
    }
    ~ErrorLog() { close(fd_); }
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;

    int Descriptor() const { return fd_; }

    std::string Tail() const {
        constexpr off_t TailBytes = 2000;
        const off_t size = lseek(fd_, 0, SEEK_END);
        const off_t from = size > TailBytes ? size - TailBytes : 0;
        std::string text(static_cast<size_t>(size - from), '\0');
        const ssize_t read = pread(fd_, text.data(), text.size(), from);
        text.resize(read > 0 ? static_cast<size_t>(read) : 0);
        return text;
    }

private:
    int fd_ = -1;
};

std::string Describe(int status) {
    if (WIFSIGNALED(status)) return "was killed by signal " + std::to_string(WTERMSIG(status));
    return "exited with code " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

ProcessMeasurement RunProcess(const std::vector<std::string>& arguments, const std::string& outputFile,
                              const std::optional<std::vector<std::string>>& environment) {
    if (arguments.empty()) throw std::invalid_argument("no command to run");
    const auto pointers = [](const std::vector<std::string>& texts) {
        std::vector<char*> list;
        for (const auto& text : texts) list.push_back(const_cast<char*>(text.c_str()));
        list.push_back(nullptr);
        return list;
    };
    auto argv = pointers(arguments);
    auto envp = environment ? pointers(*environment) : std::vector<char*>{};
    const ErrorLog errors;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.empty() ? "/dev/null" : outputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, errors.Descriptor(), STDERR_FILENO);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(spawned));
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) throw std::runtime_error("cannot wait for " + arguments[0]);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(arguments[0] + " " + Describe(status) + ":\n" + errors.Tail());
    return {std::chrono::duration<double>(end - start).count(), static_cast<double>(usage.ru_maxrss) / 1024.0};
}

}  // namespace quorvel::bench
