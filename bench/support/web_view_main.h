#pragma once
// The entry point of a benchmark that runs the real web view.
#include <functional>

namespace quorvel::bench {

// Sets up the offscreen web view (UseOffscreenWebView) and the application's
// scheme, makes the QApplication, then returns RunBenchmark(...).
int RunWebViewBenchmark(int argc, char** argv, int defaultRuns, const std::function<int(int runs)>& measure);

}  // namespace quorvel::bench
