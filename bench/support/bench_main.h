#pragma once
// What the side-by-side benchmarks' entry points share.
#include <functional>
#include <map>
#include <string>

namespace quorvel::bench {

// Whole-number options given as `--name N`, by name, each holding its default
// until the command line gives it.
using Options = std::map<std::string, long long>;

// Reads the options named in `options` (each N at least 1; any other
// argument is an error) and returns `measure(options)`; an error that
// escapes either is printed and gives exit code 1.
int RunBenchmark(int argc, char** argv, Options options, const std::function<int(const Options&)>& measure);

// The same with `--runs N` alone (`defaultRuns` without it).
int RunBenchmark(int argc, char** argv, int defaultRuns, const std::function<int(int runs)>& measure);

// Offscreen, and as root without Chromium's sandbox, unless told otherwise;
// call before the QApplication is made.
void UseOffscreenWebView();

}  // namespace quorvel::bench
