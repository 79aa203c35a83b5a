#include "bench/support/web_view_main.h"

#include "bench/support/bench_main.h"
#include "platform/ui/web_view_host.h"

#include <QApplication>

namespace quorvel::bench {

int RunWebViewBenchmark(int argc, char** argv, int defaultRuns, const std::function<int(int runs)>& measure) {
    UseOffscreenWebView();
    platform::WebViewHost::RegisterScheme();
    QApplication app(argc, argv);
    return RunBenchmark(argc, argv, defaultRuns, measure);
}

}  // namespace quorvel::bench
