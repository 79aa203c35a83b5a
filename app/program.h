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

    // Ends the process once Main or Run has returned, without the libraries'
    // own exit-time teardown: Qt Multimedia's sound server engine tears down
    // while its thread may still handle a server event, and now and then
    // crashes the process on its way out. All of ours is closed by then.
    [[noreturn]] static void Exit(int exitCode);
};

}  // namespace quorvel
