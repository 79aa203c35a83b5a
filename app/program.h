#pragma once
// The process entry: runs the application until its window closes.
#include <functional>

class QMainWindow;

namespace quorvel {

class Program {
public:
    Program() = delete;

    static int Main(int argc, char** argv);

    // Main, with a step run once the window is shown; test and benchmark
    // builds of the application observe or drive the window through it.
    static int Run(int argc, char** argv, const std::function<void(QMainWindow&)>& onWindowShown);
};

}  // namespace quorvel
