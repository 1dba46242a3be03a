// The program: the application object, the main window and its message loop.
// main() runs it; tests run it in a process of their own to reach states that
// only a user's clicks reach.
#pragma once

#include <functional>

namespace vordex::app {

class TFRMVORDEX;

// Runs the program until its window closes; returns the exit code.
// `onShow`, when given, runs once the window is shown.
int program(int argc, char** argv, const std::function<void(TFRMVORDEX&)>& onShow = {});

} // namespace vordex::app
