#pragma once
// The process entry: runs the application until its window closes.
#include "app/composition_root.h"

#include <functional>

class QMainWindow;

namespace quorvel {

class Program {
public:
    Program() = delete;

    static int Main(int argc, char** argv);

    // Main, with a step run once the window is shown; test and benchmark
    // builds of the application observe or drive the window through it.
    // `overrides` replaces services before anything asks for one.
    static int Run(int argc, char** argv, const std::function<void(QMainWindow&)>& onWindowShown,
                   const ServiceOverrides& overrides = {});
};

}  // namespace quorvel
