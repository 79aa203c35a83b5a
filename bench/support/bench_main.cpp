#include "bench/support/bench_main.h"

#include <QByteArray>
#include <QtGlobal>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

namespace quorvel::bench {
namespace {

void ReadOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; i += 2) {
        const auto option = options.find(argv[i]);
        if (option == options.end() || i + 1 == argc)
            throw std::invalid_argument(std::string("unknown or incomplete option: ") + argv[i]);
        char* end = nullptr;
        const long long value = std::strtoll(argv[i + 1], &end, 10);
        if (*argv[i + 1] == '\0' || *end != '\0' || value < 1)
            throw std::invalid_argument(option->first + " takes a whole number of at least 1");
        option->second = value;
    }
}

}  // namespace

int RunBenchmark(int argc, char** argv, Options options, const std::function<int(const Options&)>& measure) {
    try {
        ReadOptions(argc, argv, options);
        return measure(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}

int RunBenchmark(int argc, char** argv, int defaultRuns, const std::function<int(int runs)>& measure) {
    return RunBenchmark(argc, argv, {{"--runs", defaultRuns}},
                        [&measure](const Options& options) { return measure(static_cast<int>(options.at("--runs"))); });
}

void UseOffscreenWebView() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

}  // namespace quorvel::bench
