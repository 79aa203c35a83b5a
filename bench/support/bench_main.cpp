#include "bench/support/bench_main.h"

#include <QByteArray>
#include <QtGlobal>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace quorvel::bench {

int RunBenchmark(int argc, char** argv, int defaultRuns, const std::function<int(int runs)>& measure) {
    try {
        int runs = defaultRuns;
        if (argc == 3 && std::string(argv[1]) == "--runs") runs = std::max(1, std::atoi(argv[2]));
        return measure(runs);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}

void UseOffscreenWebView() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

}  // namespace quorvel::bench
