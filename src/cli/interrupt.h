// Work to undo when a termination request ends the program in the middle of
// a command: run by the termination thread before the process ends (main.cpp),
// while the command's own thread may still wait inside a call.
#pragma once

#include <functional>

namespace vordex::cli {

// While one lives, its work runs should the program be ended. The work must be
// safe to run from another thread while the command's thread goes on.
class OnInterrupt {
public:
    explicit OnInterrupt(std::function<void()> work);
    ~OnInterrupt();
    OnInterrupt(const OnInterrupt&) = delete;
    OnInterrupt& operator=(const OnInterrupt&) = delete;

private:
    unsigned long id_;
};

// Runs the work of every OnInterrupt alive, newest first.
void runInterruptWork();

} // namespace vordex::cli
