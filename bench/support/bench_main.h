#pragma once
// What the side-by-side benchmarks' entry points share.
#include <functional>

namespace quorvel::bench {

// Reads `[--runs N]` (N at least 1, `defaultRuns` without it) and returns
// `measure(N)`; an error that escapes it is printed and gives exit code 1.
int RunBenchmark(int argc, char** argv, int defaultRuns, const std::function<int(int runs)>& measure);

// Offscreen, and as root without Chromium's sandbox, unless told otherwise;
// call before the QApplication is made.
void UseOffscreenWebView();

}  // namespace quorvel::bench
